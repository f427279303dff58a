/*
 * Loads a library by bare file name from one known directory, calls entries in it, and shares the
 * loaded module between copied records through an atomic count of holders. invoke() goes through
 * load(), which checks name and directory before the loader gets a path; unload() drops one hold,
 * and the last one closes the library. loaded_ and module_ change together, so the flag is 1
 * exactly when the pointer is set. The default directory is process-wide and has its own mutex.
 */
#include "GDynamicLibrary.h"

#include "GStoredFields.h"
#include "RWByteOrder.h"
#include "Utf8.h"

#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <optional>

GOBJECT_DEFINE(GDynamicLibrary)

// One loaded library, shared by every record copied from the one that
// loaded it; the last holder frees it.
struct GDynamicLibrary::Module {
    explicit Module(void* h) noexcept : handle(h) {}
    void* handle;
    // Starts at 1 because the record that loaded the library is its first holder.
    std::atomic<std::uint32_t> holders{1};
};

namespace {

std::mutex& defaultDirectoryLock()
{
    static std::mutex lock;
    return lock;
}

std::string& defaultDirectoryValue()
{
    static std::string directory;
    return directory;
}

// The file name as UTF-8 for the Linux loader; nothing for text that is
// not valid UTF-16 (an unpaired surrogate).
std::optional<std::string> toUtf8(const RWWString& name)
{
    std::string out;
    const std::u16string& s = name.str();
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF)
                return std::nullopt;
            // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200
            // = 0x1F600. The extra ++i then skips the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return std::nullopt;
        }
        appendUtf8(out, c);
    }
    return out;
}

} // namespace

GDynamicLibrary::GDynamicLibrary() = default;

GDynamicLibrary::GDynamicLibrary(const RWWString& name) : name_(name) {}

GDynamicLibrary::GDynamicLibrary(const GDynamicLibrary& other)
    : GObject(), name_(other.name_), directory_(other.directory_)
{
    share(other.module_);
}

GDynamicLibrary& GDynamicLibrary::operator=(const GDynamicLibrary& other)
{
    if (this == &other)
        return *this;
    GObject::operator=(other);
    name_ = other.name_;
    directory_ = other.directory_;
    // When both records already share one module, the count and the flag are right as they stand.
    if (module_ != other.module_) {
        Module* incoming = other.module_;
        // Take the new hold before letting go of the old one, so that a
        // module shared by both is never freed in between.
        if (incoming)
            incoming->holders.fetch_add(1, std::memory_order_relaxed);
        (void)unload();
        module_ = incoming;
        loaded_ = incoming ? 1 : 0;
    }
    return *this;
}

GDynamicLibrary::~GDynamicLibrary()
{
    (void)unload();
}

// Adds a hold without giving one up, so the record must hold no module yet, as in the copy
// constructor.
void GDynamicLibrary::share(Module* module) noexcept
{
    if (!module)
        return;
    module->holders.fetch_add(1, std::memory_order_relaxed);
    module_ = module;
    loaded_ = 1;
}

std::string GDynamicLibrary::defaultDirectory()
{
    std::lock_guard<std::mutex> guard(defaultDirectoryLock());
    return defaultDirectoryValue();
}

void GDynamicLibrary::setDefaultDirectory(const std::string& directory)
{
    std::lock_guard<std::mutex> guard(defaultDirectoryLock());
    defaultDirectoryValue() = directory;
}

int GDynamicLibrary::isAcceptableName(const RWWString& name)
{
    // The ".." test matches anywhere in the name, so "a..b" is refused as well as "..".
    if (name.isNull() || name.str() == u"." || name.contains(u".."))
        return 0;
    for (char16_t c : name.str())
        if (c == u'/' || c == u'\\' || c == u':' || c == 0)
            return 0;
    return toUtf8(name) ? 1 : 0;
}

int GDynamicLibrary::load()
{
    if (loaded_)
        return loaded_;
    if (!isAcceptableName(name_))
        return 0;
    std::string directory = directory_.empty() ? defaultDirectory() : directory_;
    if (directory.empty())
        return 0;
    std::optional<std::string> file = toUtf8(name_);
    if (!file)
        return 0;
    // A path with a slash makes dlopen open just that file instead of searching. "/opt/d" and
    // "/opt/d/" both lead to "/opt/d/libx.so". back() needs the check for an empty directory
    // above.
    if (directory.back() != '/')
        directory.push_back('/');
    // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a later call;
    // RTLD_LOCAL keeps the library's symbols from resolving references in libraries loaded
    // afterwards.
    void* h = ::dlopen((directory + *file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return 0;
    module_ = new Module(h);
    loaded_ = 1;
    return loaded_;
}

int GDynamicLibrary::unload()
{
    if (!loaded_ || !module_)
        return 0;
    Module* module = module_;
    module_ = nullptr;
    loaded_ = 0;
    // fetch_sub returns the count before the subtraction: with two holders the first sees 2 and
    // leaves, the second sees 1 and closes. acq_rel makes the other holders' earlier work visible
    // before the close.
    if (module->holders.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return 1; // other copies still use the library
    // The module is deleted even when dlclose fails, so a result of 0 here still leaves the record
    // unloaded.
    int result = ::dlclose(module->handle) == 0 ? 1 : 0;
    delete module;
    return result;
}

std::uintptr_t GDynamicLibrary::invoke(const RWCString& entryName, const void* argumentBlock)
{
    if (!load() || entryName.isNull())
        return 0;
    void* symbol = ::dlsym(module_->handle, entryName.data());
    if (!symbol)
        return 0;
    auto entry = reinterpret_cast<EntryPoint>(symbol);
    return entry(argumentBlock);
}

void* GDynamicLibrary::handle() const noexcept
{
    return module_ ? module_->handle : nullptr;
}

// ---- Stored form ------------------------------------------------------------

std::uint32_t GDynamicLibrary::binaryStoreSize() const
{
    // The 8 is the u32 version plus the u32 name length; a name of 5 units adds 18 bytes in all.
    return GObject::binaryStoreSize() + 8 + 2 * rwbytes::clampTo<std::uint32_t>(name_.length());
}

template <typename Out> void GDynamicLibrary::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, name_);
}

template <typename In> void GDynamicLibrary::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::stop))
        return;
    // Read into a local first, so that a failed read leaves name_ as it was.
    RWWString name;
    if (gstored::get(in, name))
        name_ = std::move(name);
    (void)unload();
}

GSTORED_FORM_DEFINE(GDynamicLibrary)

int GDynamicLibrary::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GObject::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GDynamicLibrary*>(other);
    // directory_ takes no part: two unloaded records with equal names and keys are equal whatever
    // directories they load from.
    return o && o->name_ == name_ && o->loaded_ == loaded_ && o->handle() == handle() ? 1 : 0;
}
