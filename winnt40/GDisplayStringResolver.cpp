/*
 * Turns a display item into text, starting from the item's own string and replacing it with a
 * string resource when the item has a nonzero id and the load succeeds. The resource comes from
 * the library the item names, or else from the module given at construction. The load helpers
 * leave the text alone on failure, which keeps the item's string as the fallback.
 */
#include "GDisplayStringResolver.h"

#include "GBareName.h"
#include "GDisplayString.h"
#include "GOSFactory.h"
#include "GStringConversion.h"

#include "winshim/kernel.h"

using drvui::isBareName;

GDisplayStringResolver::GDisplayStringResolver(void* module, const GDisplayString* item)
    : module_(module), item_(item)
{
}

GDisplayStringResolver::~GDisplayStringResolver() = default;

int GDisplayStringResolver::loadFromLibrary(const RWCString& libraryName, std::uint16_t id, RWWString& text)
{
    RWWString name;
    toWideString(libraryName, name);
    GOSFactory* factory = GOSFactory::instance();
    if (!isBareName(name) || !factory)
        return 0;
    // A name passed alone would leave the choice of file to the LoadLibraryW search order.
    RWWString path = factory->driverDirectory();
    if (path.isNull())
        return 0;
    path.append(factory->pathSeparator());
    path.append(name);
    HMODULE library = LoadLibraryW(path.data());
    if (!library)
        return 0;
    const int n = loadFromModule(library, id, text);
    FreeLibrary(library);
    return n;
}

int GDisplayStringResolver::loadFromModule(void* module, std::uint16_t id, RWWString& text)
{
    if (!module)
        return 0;
    WCHAR buffer[bufferLength] = {};
    const int n = LoadStringW(static_cast<HMODULE>(module), id, buffer, bufferLength);
    if (n > 0 && n < bufferLength)
        text = RWWString(buffer, static_cast<std::size_t>(n));
    return n > 0 ? n : 0;
}

RWWString& GDisplayStringResolver::resolve(RWWString& text)
{
    text = RWWString();
    if (!item_)
        return text;
    toWideString(item_->text(), text);
    if (item_->stringId() == 0)
        return text;
    // When a named library fails, module_ is not tried.
    if (!item_->resourceLibrary().isNull())
        static_cast<void>(loadFromLibrary(item_->resourceLibrary(), item_->stringId(), text));
    else if (module_)
        static_cast<void>(loadFromModule(module_, item_->stringId(), text));
    return text;
}

RWWString& GDisplayStringResolver::resolveItem(RWWString& text, const GDisplayString* item)
{
    // The item stays set for later resolve calls, and only its pointer is kept, so it must outlive
    // them.
    item_ = item;
    return resolve(text);
}
