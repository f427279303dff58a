#pragma once
// What the PCL 5e back-end last sent for text: the font selection, text
// path, simulated styles and label direction, so that each is sent only when
// it changes, and the run of PCL text being collected. Each back-end has its
// own (never shared between back-ends or threads).

#include <cstdint>
#include <string>

struct GPcl5eTextState {
    /// Value of currentFontName for a downloaded font.
    static constexpr const char* noFont = "No Font";
    /// A run is written once it holds more than this many bytes.
    static constexpr std::int32_t runFlushLimit = 95;
    /// Room of the run: the limit, the longest cursor move and a character
    /// with its transparent-print prefix.
    static constexpr std::int32_t runCapacity = 128;

    std::int8_t textPath = 0;         ///< last "&c#T": 0 horizontal, -1 vertical
    std::int16_t selectedFontId = -1; ///< last "(#X"; -1 unknown
    std::string currentFontName;      ///< selection text of the resident font, or noFont
    std::int32_t currentFontId = 0;   ///< PCL font id of the current soft font; 0 resident
    float currentHeight = 0.0f;       ///< height of the current font in dots
    std::uint16_t currentSymbolSet = 0;
    float labelAngle = 0.0f;          ///< character angle last applied to labels, degrees
    std::int16_t currentVertical = 0; ///< -1 for a vertical font
    std::int32_t italicSimulated = 0; ///< 1 while "(s1S" is on
    std::int32_t boldSimulated = 0;   ///< 1 while "(s3B" is on, 2 while "(s4B" is

    char run[runCapacity] = {};
    std::int32_t runLength = 0;

    /// Document start: no font, id, height, symbol set and label angle 0.
    void startDocument()
    {
        currentFontName.clear();
        currentFontId = 0;
        currentHeight = 0.0f;
        currentSymbolSet = 0;
        labelAngle = 0.0f;
    }
    /// Page start: no font, text path 0, selected id unknown, no simulation.
    void startPage()
    {
        currentFontName.clear();
        currentFontId = 0;
        currentHeight = 0.0f;
        currentSymbolSet = 0;
        textPath = 0;
        selectedFontId = -1;
        italicSimulated = 0;
        boldSimulated = 0;
        runLength = 0;
    }
};
