/*
 * Holds the text of each constant printer command and, at load time, compiles it into a short byte
 * program. A text can thus be sent in two ways: tplText gives it to the interpreter, and
 * tplProgram gives the compiled form for tplRunProgram. Compiling handles literal bytes, a lone
 * variable in one of four formats and two fixed font size expressions. Other arithmetic, such as
 * that of penWidth, gives a program with usable at 0, and only the interpreter can write it.
 * Editing a text can therefore move it from one way to the other with no build error.
 */
#include "TplCatalogue.h"

#include "TplInterpreter.h"

#include <array>

// Writing the id once gives both the enum value and its spelling, so the two cannot differ. The
// macro does not place the row: its position in the table comes from the order of the lines alone.
#define TPL(id, text)                                                                                        \
    {                                                                                                        \
        Tpl::id, #id, text                                                                                   \
    }

// Rows must follow the order of Tpl, since lookups go by position and never compare the id; a row
// out of place sends another command's text. Expressions are postfix: in pictureFrameSize, A = 101
// and C = 600 give (72720 + 600 - 1) / 600, written as 122, which is 121.2 rounded up. A count
// before W must match the bytes after it: logicalPage announces 10 and writes 10. In
// patternDefineMono, B = 16 and C = 16 give 2 * 16 + 12 = 44, where 12 is the header written here
// and the caller owes the other 32.
const TplEntry tplCatalogue[static_cast<std::size_t>(Tpl::count)] = {
    TPL(resetUnitResolution, "#1BE#1B&u%fA%A0D#1B*t%fA%A0R"),
    TPL(resetExtendedUnitResolution, "#1BE#1B*l1R#1B&u%fA%A0D#1B*t%fA%A0R"),
    TPL(jobSetting900, "#1B&b%fA%A0F"),
    TPL(jobSetting901, "#1B*o%fA%A0M"),
    TPL(topOffset, "#1B&l-%fA%A0Z"),
    TPL(signedTopOffset, "#1B&l%fA%A0Z"),
    TPL(logicalPage, "#1B&a10W#00#00#00#00%fA%I1#00%fB720*D/%I2%fC720*E/%I2#1B&l0E#1B&a0L"),
    TPL(customLogicalPage, "#1B&a10W%fF720*D/%I2%fG720*E/%I2%fA%I1#00%fB720*D/%I2%fC720*E/%I2#1B&l0E#1B&a0L"),
    TPL(patternReference, "#1B*pR"),
    TPL(topMarginZero, "#1B&l0E"),
    TPL(registrationOffsets, "#1B&f%fB%A0f%fA%A0G#1B&l%fC%A0u%fD%A0Z"),
    TPL(customPaperSize, "#1B&l101A"),
    TPL(mediaTypeName, "#1B&n%fA%A0Wd"),
    TPL(mediaTypeNumber, "#1B&l%fA%A0M"),
    TPL(paperSource, "#1B&l%fA%A0H"),
    TPL(copiesFormFeed, "#1B&l%fA%A0X#0C"),
    TPL(orientation, "#1B&l%fA%A0O"),
    TPL(cursorY, "#1B*p%fA%A0Y"),
    TPL(cursorX, "#1B*p%fA%A0X"),
    TPL(cursorXY, "#1B*p%fA%A0x%fB%A0Y"),
    TPL(renderMode, "#1B&p%fE%A0S"),
    TPL(printDirection, "#1B&a%fA%A0P"),
    TPL(printDirectionZero, "#1B&a0P"),
    TPL(pictureFrameAnchor, "#1B*c0T"),
    TPL(pictureFrameSize, "#1B*c%fA720*C+1-C/%A0x%fB720*D+1-D/%A0Y"),
    TPL(vectorScaleTransform, "SC%fE%A0,%fA 10000/%F6,%fF%A0,-%fB 10000/%F6,2"),
    TPL(vectorScaleDots, "SC0,%f1016A/1 10000/+%F6,0,-%f1016B/1 10000/+%F6,2"),
    TPL(vectorInputRelative, "IR0,100,0,100"),
    TPL(enterVector, "#1B%%B"),
    TPL(enterPcl, "#1B%%0A"),
    TPL(defaultPictureFrame, "#1B*c%fA720*C+1-C/%A0x%fB720*D+1-D/%A0Y#1B*p0x%fE%A0Y#1B*cT"),
    TPL(vectorInit, "WUAC%fC%A0,%fD%A0SP1PW0TD1IW"),
    TPL(vectorInitPixelPlacement, "WUAC%fC%A0,%fD%A0SP1PP1PW0TD1IW"),
    TPL(inputWindow, "IW%fC1-%A0,%fD1-%A0,%fE%A0,%fF%A0"),
    TPL(transparencyMode, "TR%fB%A0"),
    TPL(mergeControl, "MC1,%fA%A0"),
    TPL(patternTransparency, "#1B*v%f1C-%A0O"),
    TPL(sourceTransparency, "#1B*v%f1B-%A0N"),
    TPL(logicalOperation, "#1B*l%fA%A0O"),
    TPL(lineCap, "LA1,%fA%A0"),
    TPL(penWidth, "PW%fA25*B/1 1000/+%F3"),
    TPL(rotation, "RO%fA%A0"),
    TPL(userLineType, "LT1,%fA25*B/%F2,1"),
    TPL(linePatternValue, ",%fA%A0"),
    TPL(userLineSelect, "UL1"),
    TPL(lineJoin, "LA2,%fA%A0"),
    TPL(miterLimit, "LA2,1,3,%fA%A0"),
    TPL(transparencyOn, "TR1"),
    TPL(transparencyOff, "TR0"),
    TPL(pclPatternOpaque, "#1B*v0O"),
    TPL(pclPatternTransparent, "#1B*v1O"),
    TPL(pclSourceOpaque, "#1B*v0N"),
    TPL(pclSourceTransparent, "#1B*v1N"),
    TPL(polygonEnter, "PM0"),
    TPL(polygonClose, "PM1"),
    TPL(polygonExit, "PM2"),
    TPL(fillPolygon, "FP%fA%A0"),
    TPL(pointPair, "%fA%A0,%fB%A0"),
    TPL(pointPairComma, "%fA%A0,%fB%A0,"),
    TPL(penDownBezier, "PDBZ"),
    TPL(penUpPoint, "PU%fA%A0,%fB%A0"),
    TPL(penDownPoint, "PD%fA%A0,%fB%A0"),
    TPL(penDownPointPenDown, "PD%fA%A0,%fB%A0PD"),
    TPL(encodedPointEnd, "%fA%G0%fB%G0;"),
    TPL(encodedPoint, "%fA%G0%fB%G0"),
    TPL(encodedFirstPoint, "PE=<%fA%G0%fB%G0;"),
    TPL(encodedRectangle, "PE%fC%G0%f0%G0%f0%G0%fD%G0%f0C-%G0%f0%G0%f0%G0%f0D-%G0;"),
    TPL(rectangleRelative, "PU%fA%A0,%fB%A0RR%fC%A0,%fD%A0"),
    TPL(rectangleWindowRelative, "IWPU%fA%A0,%fB%A0RR%fC%A0,%fD%A0"),
    TPL(penUpRadius, "PU%fAE+%A0,%fB%A0"),
    TPL(scanLineRun, "PU%fA%A0,%fB%A0RR%fC%A0,%f190D/%F1"),
    TPL(deleteFont, "#1B*c%fA%A0d2F"),
    TPL(textPath, "#1B&c%fA%A0T"),
    TPL(selectFontId, "#1B(%fA%A0X"),
    TPL(massStorageFont, "#1B(s%f12000 25 2/A+25/i25*/%F2h%f25 2/A+25/i25*100/%F2V"),
    TPL(massStorageSelect0, "#1B&n%fD1+%A0W%0"),
    TPL(massStorageSelect1, "#1B&n%fD1+%A0W#01"),
    TPL(massStorageSelect2, "#1B&n%fD1+%A0W#02"),
    TPL(heightMarker, "%f25 2/A+25/i25*100/%F2"),
    TPL(pitchMarker, "%f12000 25 2/A+25/i25*/%F2"),
    TPL(trueTypeHeight, "#1B(s1p%f25 2/A+25/i25*100/%F2V"),
    TPL(trueTypePitchHeight, "#1B(s0p%fA%F2h%f25 2/B+25/i25*100/%F2V"),
    TPL(labelFont, "FI%fA%A0"),
    TPL(labelHeight, "SD4,%f25 2/A+25/i25*100/%F2"),
    TPL(labelDirection, "DI%fA%A0,%fB%A0"),
    TPL(labelDirectionDefault, "DI"),
    TPL(labelDirectionDefaultEnd, "DI;"),
    TPL(labelMode16, "LM1"),
    TPL(labelModeDefault, "LM"),
    TPL(afterBankLabel, "SB;"),
    TPL(rasterPresentation, "#1B*r0F"),
    TPL(rasterStartPacked, "#1B*r%fB%A0s1A#1B*b2M"),
    TPL(rasterStartDelta, "#1B*r%fB%A0s%fC%A0t1A#1B*b5M"),
    TPL(rasterStartScaled, "#1B*t%f720D*A/%F1h%f720E*A/%F1V#1B*r%fB%A0s%fC%A0t3A#1B*b5M"),
    TPL(rasterTransfer, "#1B*b%fA%A0W"),
    TPL(rasterEnd, "#1B*rC"),
    TPL(patternDefineMono, "#1b*c%fA%A0G#1b*c%fB7+8/iC*12+%A0W#14#00#01#00%fC%I2%fB%I2%fD%I2%fD%I2"),
    TPL(patternDefineColour, "#1b*c%fA%A0G#1b*c%fBE*7+8/iC*8+%A0W#01#00%fE%H1#00%fC%I2%fB%I2"),
    TPL(paletteEntry, "#1B*v%fA%A0a%fB%A0b%fC%A0c%fD%A0I"),
    TPL(monochromePrintMode, "#1B&b1M"),
    TPL(screenedVectorsSolid, "SV1,%fA%A0"),
    TPL(screenedVectorsPattern, "SV22,%fA%A0"),
    TPL(penColour, "PC%fD%A0,%fA%A0,%fB%A0,%fC%A0"),
    TPL(selectPen, "SP%fE%A0"),
    TPL(fillType, "FT%fE%A0"),
    TPL(pclColourSolid, "#1B*v0T"),
    TPL(pclColourPattern, "#1B*v1T"),
    TPL(vectorFillPattern, ",%fA%A0CF2"),
    TPL(pclPatternSelect, "#1B*c%fA%A0G#1B*v4T"),
    TPL(pclShadeSelect, "#1B*c%fA%A0G#1B*v2T"),
    TPL(pclPaletteColour, "#1B*v0T#1B*v%fA%A0a%fB%A0b%fC%A0c%fD%A0I#1B*v%fD%A0S"),
    TPL(fontId, "#1B*c%fA%A0D"),
    TPL(fontHeader, "#1B)s%fA%A0W"),
    TPL(characterCode, "#1B*c%fA%A0E"),
    TPL(characterBlock, "#1B(s%fA%A0W"),
    TPL(lineTypeSolid, "LT"),
    TPL(edgePolygon, "EP"),
    TPL(inputWindowReset, "IW"),
    TPL(renderModeDirect, "#1B&p%fA%A0i6c%fA%A0S#1B*v6W%fB%I1#03#08#08#08#08#1B*o3W#06#04%fC%I1#1B*t%fD%A0J"),
    TPL(renderModeIndexed1, "#1B&p%fA%A0i6c%fA%A0S#1B*v6W%fB%I1#01#01#08#08#08#1B*o3W#06#04%fC%I1#1B*t%fD%A0J"),
    TPL(renderModeIndexed4, "#1B&p%fA%A0i6c%fA%A0S#1B*v6W%fB%I1#01#04#08#08#08#1B*o3W#06#04%fC%I1#1B*t%fD%A0J"),
    TPL(renderModeIndexed8, "#1B&p%fA%A0i6c%fA%A0S#1B*v6W%fB%I1#01#08#08#08#08#1B*o3W#06#04%fC%I1#1B*t%fD%A0J"),
};

#undef TPL

namespace {

// Compiled when the library loads, so a command pays no first-use check.
const auto programs = [] {
    // The size comes from Tpl::count, so a new enum value gets its slot at once. If its row were
    // missing, the last text would be null, and tplCompile turns null into an unusable program.
    std::array<TplProgram, static_cast<std::size_t>(Tpl::count)> all{};
    // Slot i belongs to the Tpl of value i, as in the table. The font size expressions are matched
    // character by character, apart from the variable's letter, so respelling one loses its
    // compiled form. With A = 1200, heightMarker counts 48 quarter points and writes 12.00, and
    // pitchMarker writes 12000 / 1200 = 10.00.
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = tplCompile(tplCatalogue[i].text);
    return all;
}();

} // namespace

// Look at usable before running the result: a template that failed to compile has length 0, and
// tplRunProgram would send nothing for it and report no error. The reference points into the
// static table, so the caller does not own it. A static initializer in another source file may run
// before the table is filled and would then find zeroed, unusable programs.
const TplProgram& tplProgram(Tpl id) noexcept
{
    // The index is not checked, so the id must be below Tpl::count.
    return programs[static_cast<std::size_t>(id)];
}
