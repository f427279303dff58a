#pragma once
// Synthetic PFM and PCM files and an interface session on a PCL XL or
// PCL 5e printer, for the metrics-reader tests.

#include "TestInterfaceSession.h"

#include <cstdint>
#include <string>
#include <vector>

namespace metricstest {

struct Pfm {
    std::string face = "Courier Test";
    std::string device = "PCL / LaserJet";
    std::uint8_t pitchAndFamily = 0x30;
    std::uint8_t firstChar = 32;
    std::uint8_t lastChar = 255;
    std::uint8_t charSet = 0;
    std::uint16_t weight = 400;
    std::uint8_t italic = 0;
    std::uint16_t height = 50;
    std::string escape = "\x1b(8U\x1b(s0p10h12v0s0b3T";
    std::string afterEscape; ///< bytes after the escape's zero byte
    std::size_t totalSize = 0; ///< zero-padded up to this size when larger
};

/// The bytes of a PFM file: header, width table (variable pitch, not
/// PostScript), extension, device and face names, driver info, escape.
std::vector<std::uint8_t> pfmBytes(const Pfm& pfm);
/// A PCM file: header, title, then the records one after another.
std::vector<std::uint8_t> pcmBytes(const std::string& title, const std::vector<std::vector<std::uint8_t>>& records);

void putDword(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v);

/// The interface side of a printer.
using Session = drvtest::TestInterfaceSession;

} // namespace metricstest
