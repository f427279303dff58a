#pragma once
// Reader of a file's version information. The block comes from the file
// and is outside input: every node is checked against the block (and its
// parent) before it is read.

#include "RWWString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct HINSTANCE__;

class GVersionInfo {
public:
    /// Bytes of the fixed information.
    static constexpr std::size_t fixedInfoSize = 52;

    struct Translation {
        std::uint16_t language = 0;
        std::uint16_t codePage = 0;
    };
    /// The strings of one translation, in this order.
    struct Strings {
        Translation translation;
        RWWString comments, companyName, fileDescription, fileVersion, internalName, legalCopyright,
            legalTrademarks, originalFilename, privateBuild, productName, productVersion, specialBuild;
    };

    GVersionInfo() = default;
    /// The module's file (at most 260 characters of its name).
    explicit GVersionInfo(HINSTANCE__* module);
    explicit GVersionInfo(const RWWString& path);
    explicit GVersionInfo(const char16_t* path);
    GVersionInfo(const GVersionInfo& other) = default;
    GVersionInfo& operator=(const GVersionInfo& other) = default;

    bool load(const RWWString& path);
    /// Takes a block as read from a file, for a file of the given binary kind
    /// (-1: not recognised, so the block's type word decides).
    bool loadBlock(std::vector<std::uint8_t> block, std::int32_t binaryType = -1);
    void release();
    bool isLoaded() const noexcept { return !block_.empty(); }

    const RWWString& path() const noexcept { return path_; }
    int translationCount() const noexcept { return translationCount_; }
    int currentTranslation() const noexcept { return current_; }
    std::uint16_t language() const noexcept { return language_; }
    std::uint16_t codePage() const noexcept { return codePage_; }
    bool selectTranslation(int index);
    /// A negative index is the current translation.
    bool translation(Translation& out, int index) const;
    bool queryString(RWWString& text, const RWWString& name) const;
    bool allStrings(Strings& out, int index) const;

    bool comments(RWWString& t) const { return queryString(t, u"Comments"); }
    bool companyName(RWWString& t) const { return queryString(t, u"CompanyName"); }
    bool fileDescription(RWWString& t) const { return queryString(t, u"FileDescription"); }
    bool fileVersion(RWWString& t) const { return queryString(t, u"FileVersion"); }
    bool internalName(RWWString& t) const { return queryString(t, u"InternalName"); }
    bool legalCopyright(RWWString& t) const { return queryString(t, u"LegalCopyright"); }
    bool legalTrademarks(RWWString& t) const { return queryString(t, u"LegalTrademarks"); }
    bool originalFilename(RWWString& t) const { return queryString(t, u"OriginalFilename"); }
    bool privateBuild(RWWString& t) const { return queryString(t, u"PrivateBuild"); }
    bool productName(RWWString& t) const { return queryString(t, u"ProductName"); }
    bool productVersion(RWWString& t) const { return queryString(t, u"ProductVersion"); }
    bool specialBuild(RWWString& t) const { return queryString(t, u"SpecialBuild"); }

    /// Copies the 52 bytes of fixed information.
    bool fixedInfo(std::uint8_t (&out)[fixedInfoSize]) const;
    /// Null when not loaded or the block is too short.
    const std::uint8_t* fixedInfoPointer() const;
    bool is32Bit() const noexcept { return fileType_ == 2; }
    /// 0 unknown, 1 a 16-bit version resource, 2 a 32-bit one.
    int fileType() const noexcept { return fileType_; }
    std::size_t blockSize() const noexcept { return block_.size(); }

    bool languageName(RWWString& name) const;
    bool codePageName(RWWString& name) const;

    /// The value at a path such as "\VarFileInfo\Translation": its offset
    /// and length in bytes within the block, and whether the value is text.
    bool findValue(const std::u16string& path, std::size_t& offset, std::size_t& length, bool& text) const;

private:
    std::vector<std::uint8_t> block_;
    RWWString path_;
    std::size_t translationsOffset_ = 0;
    int translationCount_ = 0;
    int current_ = 0;
    std::uint16_t language_ = 0;
    std::uint16_t codePage_ = 0;
    int fileType_ = 0;
};
