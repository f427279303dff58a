/*
 * Names the constant printer commands and gives access to their texts and compiled programs. A Tpl
 * value is the index into both tables, so the enum and the rows in the source file have to change
 * together. Callers set the interpreter's variables that a text refers to by letter, then run
 * either the program or, where that is unusable, the text.
 */
#pragma once
// The back-end's constant command templates, in one table. Templates that
// are data (page-size commands of the configuration, font selection texts,
// media-type names) are not here.

#include <cstddef>
#include <cstdint>

// A declaration is enough for the reference returned below; code that reads the program's members
// includes TplInterpreter.h.
struct TplProgram;

// Values must stay contiguous from 0, so none is given a number of its own. Insert a new one at
// the same place here and in the table.
enum class Tpl : std::uint16_t {
    resetUnitResolution,
    resetExtendedUnitResolution,
    jobSetting900,
    jobSetting901,
    topOffset,
    signedTopOffset,
    logicalPage,
    customLogicalPage,
    patternReference,
    topMarginZero,
    registrationOffsets,
    customPaperSize,
    mediaTypeName,
    mediaTypeNumber,
    paperSource,
    copiesFormFeed,
    orientation,
    cursorY,
    cursorX,
    cursorXY,
    renderMode,
    printDirection,
    printDirectionZero,
    pictureFrameAnchor,
    pictureFrameSize,
    vectorScaleTransform,
    vectorScaleDots,
    vectorInputRelative,
    enterVector,
    enterPcl,
    defaultPictureFrame,
    vectorInit,
    vectorInitPixelPlacement,
    inputWindow,
    transparencyMode,
    mergeControl,
    patternTransparency,
    sourceTransparency,
    logicalOperation,
    lineCap,
    penWidth,
    rotation,
    userLineType,
    linePatternValue,
    userLineSelect,
    lineJoin,
    miterLimit,
    transparencyOn,
    transparencyOff,
    pclPatternOpaque,
    pclPatternTransparent,
    pclSourceOpaque,
    pclSourceTransparent,
    polygonEnter,
    polygonClose,
    polygonExit,
    fillPolygon,
    pointPair,
    pointPairComma,
    penDownBezier,
    penUpPoint,
    penDownPoint,
    penDownPointPenDown,
    encodedPointEnd,
    encodedPoint,
    encodedFirstPoint,
    encodedRectangle,
    rectangleRelative,
    rectangleWindowRelative,
    penUpRadius,
    scanLineRun,
    deleteFont,
    textPath,
    selectFontId,
    massStorageFont,
    // The three select templates differ only in the final byte, 0, 1 or 2. They announce D + 1
    // bytes and write just that one, so D more must follow: D = 8 announces 9.
    massStorageSelect0,
    massStorageSelect1,
    massStorageSelect2,
    heightMarker,
    pitchMarker,
    trueTypeHeight,
    trueTypePitchHeight,
    labelFont,
    labelHeight,
    labelDirection,
    labelDirectionDefault,
    labelDirectionDefaultEnd,
    labelMode16,
    labelModeDefault,
    afterBankLabel,
    rasterPresentation,
    rasterStartPacked,
    rasterStartDelta,
    rasterStartScaled,
    rasterTransfer,
    rasterEnd,
    patternDefineMono,
    patternDefineColour,
    paletteEntry,
    monochromePrintMode,
    screenedVectorsSolid,
    screenedVectorsPattern,
    penColour,
    selectPen,
    fillType,
    pclColourSolid,
    pclColourPattern,
    vectorFillPattern,
    pclPatternSelect,
    pclShadeSelect,
    pclPaletteColour,
    fontId,
    fontHeader,
    characterCode,
    characterBlock,
    lineTypeSolid,
    edgePolygon,
    inputWindowReset,
    renderModeDirect,
    renderModeIndexed1,
    renderModeIndexed4,
    renderModeIndexed8,
    // Not a template but the number of them; it sizes both tables and so has to stay last.
    count,
};

struct TplEntry {
    Tpl id;
    // The enum value's spelling, produced by the table's macro.
    const char* name;
    const char* text;
};

/// Every constant template, indexed by Tpl.
extern const TplEntry tplCatalogue[static_cast<std::size_t>(Tpl::count)];

/// The text of a constant template.
inline const char* tplText(Tpl id) noexcept
{
    // No range check here, so passing count would read past the table.
    return tplCatalogue[static_cast<std::size_t>(id)].text;
}

/// The template compiled once (TplProgram), unusable where the template
/// needs the interpreter.
const TplProgram& tplProgram(Tpl id) noexcept;
