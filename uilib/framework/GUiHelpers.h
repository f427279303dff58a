#pragma once
// Small services every page uses: strings of the resource module, message
// boxes, item texts that change only when they differ.

#include "RWWString.h"

#include <cstdint>

struct HWND__;

/// String `id` of the resource module into `text` (empty when missing); its length.
int loadResourceString(std::uint16_t id, RWWString& text);
/// A MessageBoxW; the button chosen.
std::int32_t showMessageBox(HWND__* owner, const char16_t* text, const char16_t* caption, std::uint32_t style);
/// Sets the item's text only when it differs, so unchanged items do not flicker.
void setItemTextIfChanged(HWND__* dialog, int itemId, const RWWString& text);

// ---- Drawing (bitmaps by id from the resource module) ---------------------------------

struct HDC__;
class GSettingsSession;

/// (0, 0, width, height) of the bitmap; an empty rectangle (false) when it does not load.
bool getBitmapRect(std::uint16_t bitmapId, std::int32_t& width, std::int32_t& height);
/// Fills the rectangle, given in device units, with the button face colour.
void fillButtonFace(HDC__* dc, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
/// Placement 0 centred, 1 centred vertically at x 0, 2 centred horizontally
/// at y 0, else at (0, 0). Kind 1 on the button face, 2 masked, else plain.
void drawPlacedBitmap(HWND__* window, std::uint16_t bitmapId, std::uint16_t maskId, int placement, int kind);
void drawBitmap(HWND__* window, int x, int y, std::uint16_t bitmapId);
/// Transparent drawing: where the mask is white the window shows through.
/// Without a mask (0) the bitmap's background, the region of the colour of
/// its pixel (0, 0), is the transparent part.
void drawMaskedBitmap(HWND__* window, int x, int y, std::uint16_t bitmapId, std::uint16_t maskId);
void drawBitmapOnButtonFace(HWND__* window, int x, int y, std::uint16_t bitmapId);

// ---- Paper sizes -------------------------------------------------------------------------

/// Paper sizes on which duplex and finishing are refused.
bool isRestrictedPaperSize(std::int16_t paperId);
/// A saved custom size named after one of the five standard sizes becomes that size's id.
void customFormToPaperId(std::int16_t& paperId, GSettingsSession& session);
/// One of the five standard sizes becomes the saved custom size of its name, else 0.
void paperIdToCustomForm(std::int16_t& paperId, GSettingsSession& session);
