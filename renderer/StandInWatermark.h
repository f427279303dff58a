#pragma once
// The watermark as the stand-in rendering module draws it: the text of a
// watermark description in the face and style it names, turned to its
// angle and centred on the medium. The font is realized once and every
// page gets a run on it, so the back-ends keep what they sent the printer
// for it (a downloaded font, turned glyphs) from the first page to the last.

#include "GWatermarkDescription.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GCommand;
class GFont;
class GGraphicBundle;
class GMedia;
class GObject;
class GRGBColor;
class GRenderSession;
class GTextStringGraphic;

namespace renderer {

class StandInWatermark {
public:
    /// How the text reaches the printer.
    enum class Kind {
        resident, ///< a font of the printer, in its Windows Latin 1 codes
        trueType, ///< a TrueType face downloaded, in Unicode
    };

    /// Realizes the description's font at `resolution` dpi for `session`
    /// (null allowed). A face of a known kind (sans serif, serif or fixed
    /// pitch by its name, ResidentFontMetrics.h) with text all in Windows
    /// Latin 1 is the printer's resident face of that name and weight, or
    /// of the nearest of that kind when the printer lacks it, as the
    /// platform's font mapper would choose; italic is then the printer's
    /// simulation. Other text, or a face of no known kind, prints in a
    /// TrueType face sent with the job: Liberation Sans, Serif or Mono by
    /// the kind, else the module's own face, DejaVu Sans, each in the style
    /// asked for. `deviceFontLists` is the printer configuration's
    /// device-font lists (null: no resident face).
    StandInWatermark(const GWatermarkDescription& description, GObject* deviceFontLists,
                     std::int16_t resolution, GRenderSession* session);
    ~StandInWatermark();
    StandInWatermark(const StandInWatermark&) = delete;
    StandInWatermark& operator=(const StandInWatermark&) = delete;

    /// False when nothing can be drawn (no text, no font).
    bool usable() const noexcept { return font_ != nullptr && !codes_.empty(); }
    /// True when `description` at `resolution` asks for what this draws.
    bool draws(const GWatermarkDescription& description, std::int16_t resolution) const;

    Kind kind() const noexcept { return kind_; }
    /// The face the printer is asked for (resident) or the font file's path.
    const std::string& face() const noexcept { return face_; }
    /// The text's advance in dots, the sum of the font's widths.
    std::int32_t width() const noexcept { return width_; }

    /// A new command drawing the watermark on `medium` in `colour`: the run
    /// on the shared font, under a transform whose origin is the medium's
    /// centre and whose angle is the description's (the diagonal modes
    /// follow the medium's sides), through a clip of the whole page. Null
    /// when nothing can be drawn.
    GCommand* render(const GRGBColor& colour, const GMedia& medium);

    /// The escapement of angle mode `mode` (custom angle `angle`) on a
    /// medium `width` by `height` dots, in whole degrees 0..359, as the
    /// driver's own drawing of a watermark takes it.
    static std::int16_t escapement(std::int32_t mode, std::int32_t angle, std::int32_t width,
                                   std::int32_t height);

private:
    void chooseResident(GObject* deviceFontLists, const std::string& face, std::uint16_t weight, bool italic);
    void chooseTrueType(const std::string& face, std::uint16_t weight, bool italic);
    void measure();
    /// The codes as the run takes them: 16-bit, or bytes kept in `narrow`.
    const void* codesOf(std::vector<std::uint8_t>& narrow) const;

    GWatermarkDescription description_;
    std::int16_t resolution_ = 0;
    GRenderSession* session_ = nullptr;
    Kind kind_ = Kind::trueType;
    std::string face_;
    std::unique_ptr<GFont> font_;
    std::int32_t encoding_ = 16;
    std::vector<std::uint16_t> codes_;
    std::int32_t width_ = 0;
    std::int32_t ascent_ = 0;
    std::int32_t cellHeight_ = 0;

    // The run and state of the last medium and colour drawn on: every page
    // of the same gets a copy of the run (sharing its font) under a copy of
    // the state (sharing its members).
    struct Layout {
        std::int16_t mediumWidth = 0, mediumHeight = 0;
        std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
        std::unique_ptr<GGraphicBundle> bundle;
        std::unique_ptr<GTextStringGraphic> run;
    };
    Layout layout_;
};

} // namespace renderer
