#pragma once
// Helpers shared by the attribute-model tests: a peripheral that records
// the visits it receives and the attribute restore through the exported
// operator. The stored-form helpers every test shares are in StoredForms.h.

#include "GAttribute.h"
#include "GEnumAttribute.h"
#include "GPeripheral.h"
#include "GRangeAttribute.h"
#include "GStringAttribute.h"
#include "GTransformAttribute.h"
#include "GValueAttribute.h"
#include "GoldenBytes.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace attrtest {

/// Records every visit in order and answers with the code set for the
/// visited object (0 unless set).
class RecordingPeripheral : public GPeripheral {
public:
    struct Visit {
        std::string operation;
        const GObject* object;
    };
    std::vector<Visit> visits;
    std::map<const GObject*, std::int16_t> answers;

    std::uint32_t effectFlags() const override { return 0; }

    std::int16_t visitValueAttribute(GValueAttribute* a) override { return note("value", a); }
    std::int16_t visitStringAttribute(GStringAttribute* a) override { return note("string", a); }
    std::int16_t visitEnumAttribute(GEnumAttribute* a) override { return note("enum", a); }
    std::int16_t visitRangeAttribute(GRangeAttribute* a) override { return note("range", a); }
    std::int16_t visitTransformAttribute(GTransformAttribute* a) override { return note("transform", a); }

private:
    std::int16_t note(const char* operation, const GObject* object)
    {
        visits.push_back({operation, object});
        auto it = answers.find(object);
        return it == answers.end() ? std::int16_t{0} : it->second;
    }
};

/// Restores one attribute record through the exported operator; `ok` tells
/// whether the stream stayed good. The caller owns the result.
inline std::unique_ptr<GAttribute>
restoreAttribute(const std::string& bytes, RWStreamFormat format = RWStreamFormat::binary, bool* ok = nullptr)
{
    std::istringstream is(bytes);
    std::unique_ptr<RWvistream> s = drvtest::openInput(is, format);
    GAttribute* attribute = nullptr;
    *s >> attribute;
    if (ok)
        *ok = s->good();
    return std::unique_ptr<GAttribute>(attribute);
}

/// A file path in a fresh temporary directory.
inline std::string tempFile(const std::string& name)
{
    return drvtest::makeTempDir("attributes") + "/" + name;
}

} // namespace attrtest
