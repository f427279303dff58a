/*
 * Keeps the fonts of one mass-storage location in memory and rewrites the location's whole image
 * file when they change. The header is read first and then the font list, each on first need;
 * edits touch only memory and set the dirty flag, and saveIfDirty hands them to write. write
 * builds the complete file in one buffer (header, offset table, title, vendor, fonts, trailer),
 * stores it and then registers its path for the location. Reading goes through the base device,
 * whose font callback finds its object through a thread-local pointer.
 */
#include "GFontImageFile.h"

#include "GOSFactory.h"
#include "RWByteOrder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace gfontimage {

const char16_t* nameTemplate(std::int32_t location) noexcept
{
    static const char16_t* const templates[gmassstorage::deviceCount] = {
        u"qvrom&&1.qvd", u"qvrom&&2.qvd", u"qvdsk&&1.qvd", u"qvdsk&&2.qvd", u"qvfls&&1.qvd",
        u"qvfls&&2.qvd", u"qvdim&&1.qvd", u"qvdim&&2.qvd", u"qvdim&&3.qvd", u"qvdim&&4.qvd"};
    // A location outside 0 to deviceCount - 1 gets the first qvdim template instead of reading
    // past the array.
    return location >= 0 && location < gmassstorage::deviceCount ? templates[location] : u"qvdim&&1.qvd";
}

std::string narrow(const RWWString& text)
{
    std::string out;
    out.reserve(text.length());
    for (char16_t c : text.view())
        out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    return out;
}

RWWString widen(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    // The step through unsigned char keeps bytes from 0x80 up in the range 0x80 to 0xFF; where
    // char is signed, 0xE9 would otherwise become 0xFFE9.
    for (char c : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return RWWString(std::move(out));
}

} // namespace gfontimage

namespace {

using rwbytes::loadLe16;
using rwbytes::storeLe16;
using rwbytes::storeLe32;

// The string at `offset` of the header block, up to its first zero or the
// block's end.
std::string headerString(const std::vector<std::uint8_t>& header, std::uint32_t offset)
{
    std::string out;
    // An offset at or past the block's end gives an empty string, so a damaged header cannot cause
    // a read outside it.
    for (std::size_t i = offset; i < header.size() && header[i] != 0; ++i)
        out.push_back(static_cast<char>(header[i]));
    return out;
}

// The image being loaded; the core hands callbacks only a 32-bit value.
thread_local GFontImageFile* loadingImage = nullptr;

} // namespace

GFontImageFile::GFontImageFile(std::int32_t location, GDriverInstance* printer)
    : GMassStorageFontDevice(location, printer),
      printer_(printer),
      location_(location),
      imagePath_(path())
{
    useDefaultHeader();
}

GFontImageFile::~GFontImageFile() = default;

void GFontImageFile::useDefaultHeader()
{
    // All bytes are zero except the block size at offset 4 and the format word at 24. The revision
    // at offset 8 thus starts at 0, and the first write stores 1.
    imageHeader_.assign(gfontimage::minimumHeaderSize, 0);
    storeLe32(&imageHeader_[4], gfontimage::minimumHeaderSize);
    storeLe32(&imageHeader_[24], gfontimage::newFormatWord);
    vendor_ = RWWString(u"QV Type Shop");
    title_ = RWWString(u"New Font DIMM");
}


// A stored path is only used when it names a file right inside the driver
// directory: stored data never chooses where the installer writes.
bool GFontImageFile::pathUsable() const
{
    GOSFactory* factory = GOSFactory::instance();
    if (!factory || imagePath_.isNull())
        return false;
    std::u16string dir = factory->driverDirectory().str();
    if (dir.empty())
        return false;
    if (dir.back() != factory->pathSeparator())
        dir.push_back(factory->pathSeparator());
    const std::u16string_view p = imagePath_.view();
    // The size test also refuses the bare directory, so the name checked below has at least one
    // character.
    if (p.size() <= dir.size() || p.substr(0, dir.size()) != dir)
        return false;
    const std::u16string_view name = p.substr(dir.size());
    return name != u"." && name != u".." && name.find_first_of(u"\\/:") == std::u16string_view::npos;
}

void GFontImageFile::choosePath()
{
    close();
    GOSFactory* factory = GOSFactory::instance();
    RWWString dir = factory ? factory->driverDirectory() : RWWString();
    RWWString name;
    if (factory)
        name = factory->uniqueTempName(dir, RWWString(gfontimage::nameTemplate(location_)),
                                       GOSFactory::TempName::nameOnly);
    if (name.isNull()) {
        std::u16string p = dir.str();
        p += u"\\qvmsdXXX.dat";
        name = RWWString(std::move(p));
    }
    imagePath_ = name;
    // Stays set for the life of the object. It keeps readHeader and loadList from opening the base
    // device's path, which is no longer the one written to.
    pathChosen_ = true;
}

const std::uint8_t* GFontImageFile::readHeader(std::uint32_t& key)
{
    key = 0;
    // Set before anything can fail: after a failed read, ensureHeader and loadList do not try
    // again and so cannot overwrite a title or vendor set since.
    headerRead_ = true;
    if (!pathChosen_ && (isMassStorageDeviceDisabled(printer_, location_) != 0 || !pathUsable()))
        choosePath();
    // The core device only reads the path it was made with; a freshly
    // chosen name has no file yet.
    const bool opened = !pathChosen_ && open(key) != nullptr;
    if (opened && GMassStorageFontDevice::readHeader(key) != nullptr) {
        const std::vector<std::uint8_t>& h = header();
        vendor_ = gfontimage::widen(headerString(h, rwbytes::le32(h, 20)));
        title_ = gfontimage::widen(headerString(h, rwbytes::le32(h, 14)));
        imageHeader_ = h;
        headerFromFile_ = true;
        return imageHeader_.data();
    }
    headerFromFile_ = false;
    // Also resets vendor and title, so the three stay consistent with each other.
    useDefaultHeader();
    return imageHeader_.data();
}

std::int32_t GFontImageFile::collect(const char* faceName, const char* selectionString, const std::uint8_t* entry,
                                     std::uint32_t)
{
    GFontImageFile* image = loadingImage;
    if (!image)
        return 0;
    return image->addFont(gfontimage::widen(faceName), gfontimage::widen(selectionString), entry,
                          gmassstorage::entryRecordSize)
               ? 1
               : 0;
}

void GFontImageFile::loadList()
{
    // The loading_ test keeps a call made during the walk from starting a second walk.
    if (listLoaded_ || loading_)
        return;
    std::uint32_t key = 0;
    if (!headerRead_)
        readHeader(key);
    else if (!pathChosen_ && hasHeader() && !source())
        open(key);
    // Without a header or an open source the walk is skipped; the list then counts as loaded and
    // empty.
    if (hasHeader() && source()) {
        loading_ = true;
        // The previous pointer is put back afterwards, so a load nested inside another image's
        // load leaves the outer one with its own object.
        GFontImageFile* outer = loadingImage;
        loadingImage = this;
        forEachFont(&GFontImageFile::collect, 0);
        loadingImage = outer;
        loading_ = false;
    }
    listLoaded_ = true;
    close();
}

const std::list<GFontImageFile::Font>& GFontImageFile::fonts()
{
    loadList();
    return fonts_;
}

GFontImageFile::Font* GFontImageFile::find(const RWWString& faceName)
{
    for (Font& f : fonts_)
        if (f.faceName.view() == faceName.view())
            return &f;
    return nullptr;
}

bool GFontImageFile::contains(const RWWString& faceName)
{
    loadList();
    return find(faceName) != nullptr;
}

bool GFontImageFile::setFontEnabled(const RWWString& faceName, std::int32_t enabled)
{
    loadList();
    Font* f = find(faceName);
    if (!f)
        return false;
    // Bit 7 of byte 21 means disabled: 0x05 becomes 0x85 when disabled and 0x05 again when
    // enabled. A value of enabled other than 1 disables.
    if (enabled == 1)
        f->record[21] &= 0x7F;
    else
        f->record[21] |= 0x80;
    dirty_ = true;
    return true;
}

bool GFontImageFile::addFont(const RWWString& faceName, const RWWString& selectionString, const std::uint8_t* record,
                             std::size_t recordSize)
{
    if (!loading_)
        loadList();
    if (!record || recordSize < gmassstorage::entryFixedSize)
        return false;
    const std::uint16_t n = loadLe16(record + 24);
    if (n < 1 || n > gmassstorage::maxCodes)
        return false;
    // 26 fixed bytes plus 2 for each code: n = 3 gives 32 bytes, n = 16 gives 58. Input bytes past
    // this length are not kept.
    const std::size_t length = 26 + 2 * static_cast<std::size_t>(n);
    if (recordSize < length)
        return false;
    if (gfontimage::narrow(faceName).size() > gfontimage::maxStringBytes ||
        gfontimage::narrow(selectionString).size() > gfontimage::maxStringBytes)
        return false;
    // Duplicates are refused for edits only. A file that already holds a face twice loads with
    // both entries, and find then returns the first.
    if (!loading_ && find(faceName))
        return false;
    Font font{faceName, selectionString, std::vector<std::uint8_t>(record, record + length)};
    // The record's first DWORD is its own length. The string lengths and offsets in it are left to
    // write, which fills them in for each save.
    storeLe32(font.record.data(), static_cast<std::uint32_t>(length));
    // The file is newest first already: loading keeps its order.
    if (loading_)
        fonts_.push_back(std::move(font));
    else
        fonts_.push_front(std::move(font));
    ++count_;
    if (!loading_)
        dirty_ = true;
    return true;
}

bool GFontImageFile::removeFont(const RWWString& faceName)
{
    loadList();
    for (auto it = fonts_.begin(); it != fonts_.end(); ++it) {
        if (it->faceName.view() == faceName.view()) {
            fonts_.erase(it);
            --count_;
            dirty_ = true;
            return true;
        }
    }
    return false;
}

void GFontImageFile::ensureHeader()
{
    if (!headerRead_) {
        std::uint32_t key = 0;
        readHeader(key);
    }
}

void GFontImageFile::setTitle(const RWWString& title)
{
    ensureHeader(); // a later first read must not undo the change
    title_ = title;
    dirty_ = true;
}

void GFontImageFile::setVendor(const RWWString& vendor)
{
    ensureHeader();
    vendor_ = vendor;
    dirty_ = true;
}

bool GFontImageFile::write()
{
    // Header and list must be in memory, and the base device must have let go of the file, before
    // fopen below empties it.
    ensureHeader();
    loadList();
    close();
    const std::string title = gfontimage::narrow(title_);
    const std::string vendor = gfontimage::narrow(vendor_);
    if (title.size() > gfontimage::maxStringBytes || vendor.size() > gfontimage::maxStringBytes)
        return false;
    const std::uint64_t n = count_;
    // The minimum size already includes one offset slot, so 0 or 1 font takes 36 bytes, 2 fonts
    // take 40 and 5 fonts take 52.
    const std::uint64_t h = n > 1 ? 32 + 4 * n : gfontimage::minimumHeaderSize;
    // The block also covers both strings with their zero bytes, and the first font starts right
    // behind it. One font, a 2-byte title and a 1-byte vendor give 36 + 3 + 2 = 41.
    const std::uint64_t headerBlock = h + title.size() + 1 + vendor.size() + 1;
    std::vector<std::pair<std::string, std::string>> strings;
    std::uint64_t total = headerBlock;
    for (const Font& f : fonts_) {
        strings.emplace_back(gfontimage::narrow(f.faceName), gfontimage::narrow(f.selectionString));
        total += f.record.size() + strings.back().first.size() + 1 + strings.back().second.size() + 1;
    }
    // Every offset of the file lives in a DWORD.
    if (total + 3 > 0xFFFFFFFFull)
        return false;

    std::vector<std::uint8_t> out(static_cast<std::size_t>(h), 0);
    const std::vector<std::uint8_t>& old = imageHeader_;
    // Header fields not set below keep their old values. The copy stops at 36 bytes, the least
    // that out can hold, so the old strings are not carried over.
    std::memcpy(out.data(), old.data(), std::min<std::size_t>(old.size(), gfontimage::minimumHeaderSize));
    storeLe32(&out[4], static_cast<std::uint32_t>(headerBlock));
    storeLe32(&out[8], rwbytes::le32(old, 8) + 1);
    storeLe16(&out[12], static_cast<std::uint16_t>(title.size() + 1));
    storeLe32(&out[14], static_cast<std::uint32_t>(h));
    storeLe16(&out[18], static_cast<std::uint16_t>(vendor.size() + 1));
    storeLe32(&out[20], static_cast<std::uint32_t>(h + title.size() + 1));
    storeLe32(&out[28], static_cast<std::uint32_t>(n));
    out.insert(out.end(), title.begin(), title.end());
    out.push_back(0);
    out.insert(out.end(), vendor.begin(), vendor.end());
    out.push_back(0);
    std::uint64_t running = headerBlock;
    std::size_t slot = 0;
    std::size_t i = 0;
    for (Font& f : fonts_) {
        // strings was filled in the order of fonts_, so entry i belongs to this font; the list
        // must not change between the two loops.
        const auto& [face, selection] = strings[i++];
        const std::uint32_t r = static_cast<std::uint32_t>(f.record.size());
        storeLe16(&f.record[4], static_cast<std::uint16_t>(face.size() + 1));
        storeLe16(&f.record[10], static_cast<std::uint16_t>(selection.size() + 1));
        // Offsets inside a record count from the record's own start. For a 32-byte record and a
        // 5-byte face name, the face is at 32 and the selection string at 32 + 5 + 1 = 38.
        storeLe32(&f.record[6], r);
        storeLe32(&f.record[12], static_cast<std::uint32_t>(r + face.size() + 1));
        // Table entries count from the start of the file instead. running must grow by exactly the
        // bytes appended below, or the following entries point to the wrong place.
        storeLe32(&out[32 + 4 * slot++], static_cast<std::uint32_t>(running));
        running += r + face.size() + 1 + selection.size() + 1;
        out.insert(out.end(), f.record.begin(), f.record.end());
        out.insert(out.end(), face.begin(), face.end());
        out.push_back(0);
        out.insert(out.end(), selection.begin(), selection.end());
        out.push_back(0);
    }
    out.insert(out.end(), gfontimage::trailer, gfontimage::trailer + 3);

    GOSFactory* factory = GOSFactory::instance();
    if (!factory)
        return false;
    // Opening with "w+b" discards the old content, so the size limits and the factory are checked
    // before this point.
    std::FILE* file = std::fopen(factory->hostPath(imagePath_).c_str(), "w+b");
    if (!file)
        return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // fclose writes out buffered bytes, so a full disk may show only here. It runs before the
    // results are tested, which closes the file after a short write too.
    const bool flushed = std::fclose(file) == 0;
    if (!written || !flushed)
        return false;
    // The next write starts from this one, so the revision keeps growing.
    imageHeader_.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(headerBlock));
    // The path is registered only once the file is complete. An answer other than 1 counts as a
    // failed write, though the file itself exists by then.
    return setMassStorageFontPath(printer_, location_, imagePath_) == 1;
}

std::int32_t GFontImageFile::saveIfDirty()
{
    // With nothing dirty, writeFailed_ keeps the outcome of the last real attempt. The return
    // value is 0 in either case, so callers must ask writeFailed().
    if (dirty_) {
        writeFailed_ = !write();
        close();
        dirty_ = false;
    }
    return 0;
}
