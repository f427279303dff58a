// The start of the user-interface library's resource set: the about box and
// the timed notice, and the strings of the about box.
#include "PaperPageResources.h"
#include "UiResourceSource.h"
#include "FrameworkPageResources.h"
#include "RuleResources.h"
#include "DevicePageResources.h"
#include "QualityLayoutResources.h"
#include "FontInstallerResources.h"
#include "LayoutPreviewResources.h"
#include "QuicksetResources.h"
#include "WatermarkResources.h"

#include "winshim/dllmain.h"

// The compiler joins the adjoining literals into one string, so a group has to end its last line
// with a newline before the next group starts. The symbol needs its plain C name and default
// visibility to be found by name from outside the library.
extern "C" __attribute__((visibility("default"))) const char winshim_resource_source[] =
    "# drvuilib6 resources\n" DRVUI_ABOUT_AND_NOTICE_SOURCE
    DRVUI_PAPER_PAGE_SOURCE
    DRVUI_FRAMEWORK_PAGES_SOURCE
    DRVUI_DEVICE_PAGE_SOURCE
    DRVUI_QUALITY_LAYOUT_SOURCE
    DRVUI_FONT_INSTALLER_SOURCE
    DRVUI_QUICKSET_SOURCE
    DRVUI_WATERMARK_DIALOG_SOURCE
    DRVUI_WATERMARK_SOURCE;

// Every group brings its own trailing comma, so none stands between the macros. The entry of 0 and
// null closes the table and has to stay behind all groups.
extern "C" __attribute__((visibility("default"))) const WINSHIM_STRING winshim_string_table[] = {
    {5100, u"Printer Driver"},
    {11015, u"QV Printer Driver"},
    {11016, u" 6.0"},
    {11017, u""},
    {11018, u"-"},
    {11019, u""},
    DRVUI_PAPER_PAGE_STRINGS
    DRVUI_FRAMEWORK_PAGE_STRINGS
    DRVUI_RULE_STRINGS
    DRVUI_DEVICE_PAGE_STRINGS
    DRVUI_QUALITY_LAYOUT_STRINGS
    DRVUI_FONT_INSTALLER_STRINGS
    DRVUI_QUICKSET_STRINGS
    DRVUI_ILLUSTRATION_STRINGS
    DRVUI_WATERMARK_STRINGS
    {0, nullptr},
};

// 11255 and 11256 refer to the arrays of 11251 and 11252, so the same PNG bytes serve two ids
// without a second copy.
extern "C" __attribute__((visibility("default"))) const WINSHIM_BITMAP winshim_bitmap_table[] = {
    DRVUI_FRAMEWORK_PICTURES
    DRVUI_LAYOUT_PREVIEW_PICTURES
    DRVUI_ILLUSTRATION_BITMAPS
    // The about box's picture and mask: the about button's face.
    {11255, drvuiIllustration11251, sizeof drvuiIllustration11251},
    {11256, drvuiIllustration11252, sizeof drvuiIllustration11252},
    {0, nullptr, 0},
};
