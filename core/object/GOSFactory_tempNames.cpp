#include "GOSFactory.h"

namespace {

char16_t base36(std::int32_t value)
{
    // random() promises a non-negative value; a platform that breaks the
    // promise still gets a digit.
    auto digit = static_cast<std::uint32_t>(value) % 36u;
    return digit < 10 ? static_cast<char16_t>(u'0' + digit) : static_cast<char16_t>(u'A' + digit - 10);
}

} // namespace

RWWString GOSFactory::uniqueTempName(const RWWString& directory, const RWWString& nameTemplate, TempName mode)
{
    RWWString pattern = nameTemplate.isNull() ? tempNameTemplate() : nameTemplate;
    if (pattern.length() > maxTemplateLength)
        pattern = pattern.subString(0, maxTemplateLength);

    RWWString prefix = directory;
    const char16_t separator = pathSeparator();
    if (!prefix.isNull() && prefix(prefix.length() - 1) != separator)
        prefix.append(separator);

    seedRandom();
    // A directory that is missing or full, or a template without "&" whose
    // one name is taken, would otherwise keep us here for ever.
    for (int attempt = 0; attempt < maxTempNameAttempts; ++attempt) {
        RWWString candidate = prefix;
        for (std::size_t i = 0; i < pattern.length(); ++i) {
            char16_t c = pattern(i);
            candidate.append(c == u'&' ? base36(random()) : c);
        }
        if (fileExists(candidate))
            continue;
        if (mode == TempName::create && !createFile(candidate))
            continue;
        return candidate;
    }
    return RWWString();
}
