#pragma once
// The command that tells every peripheral the job is abandoned: the
// printer, the job control and the back-end drop the job and its output,
// and the spooling filters discard their pages.
//
// Stored form: the command part, then u32 version (1).

#include "GClassRegistration.h"
#include "GCommand.h"

#include <cstdint>

class GJobAbort : public GCommand {
    GOBJECT_DECLARE(GJobAbort)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0 (unless given), no state.
    GJobAbort();
    explicit GJobAbort(const std::uint32_t& key);
    GJobAbort(const GJobAbort& other);
    GJobAbort& operator=(const GJobAbort& other);
    ~GJobAbort() override;

    /// The command part's + 4.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
    /// 1 for the same object; else the class ids and the command parts equal.
    int equalTo(const GObject* other) const override;
    /// The result of the peripheral's visitJobAbort.
    std::int16_t accept(GPeripheral* peripheral) override;
};
