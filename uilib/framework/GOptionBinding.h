#pragma once
// The model side of an option: a binding reads and writes one setting
// through the settings session and tells in which display state the option
// is (0 shown and enabled, 1 shown and disabled, 2 hidden).

#include <cstdint>

class GSettingsSession;

class GOptionBinding {
public:
    explicit GOptionBinding(GSettingsSession& session) noexcept : session_(session) {}
    virtual ~GOptionBinding();
    GOptionBinding(const GOptionBinding&) = delete;
    GOptionBinding& operator=(const GOptionBinding&) = delete;

    /// 0 in the base.
    virtual std::int16_t state();
    /// The session's access flags; bit 0 set: the user may not change settings.
    virtual std::uint32_t accessFlags();

    /// The value attribute `key` of the document settings, 0 when absent.
    std::int16_t settingValue(std::uint32_t key) const;
    GSettingsSession& session() const noexcept { return session_; }

private:
    GSettingsSession& session_;
};

/// Binds one value attribute of the document settings.
class GValueBinding : public GOptionBinding {
public:
    GValueBinding(GSettingsSession& session, const std::uint32_t& key) noexcept
        : GOptionBinding(session), key_(key)
    {
    }

    std::int16_t state() override;
    /// Writes through the read-write settings accessor; its answer.
    virtual bool setValue(std::int16_t value);
    /// Whether the key was changed in the current change.
    virtual bool isChanged();
    /// 0 when absent.
    virtual std::int16_t value();

    std::uint32_t key() const noexcept { return key_; }

private:
    std::uint32_t key_;
};

/// A value with the range attribute of the capabilities that bounds it.
class GRangeBinding : public GValueBinding {
public:
    static constexpr std::int16_t absentMaximum = 0x7FFF;

    GRangeBinding(GSettingsSession& session, const std::uint32_t& valueKey, const std::uint32_t& rangeKey) noexcept
        : GValueBinding(session, valueKey), rangeKey_(rangeKey)
    {
    }

    std::int16_t rangeMax() const;
    std::int16_t rangeMin() const;
    std::int16_t rangeStep() const;
    std::int16_t rangeValue() const;
    std::uint32_t rangeKey() const noexcept { return rangeKey_; }

private:
    std::uint32_t rangeKey_;
};
