#pragma once
// The name under which a class is registered with the factory.

#include <string>
#include <string_view>

class RWStringID {
public:
    RWStringID() = default;
    explicit RWStringID(std::string_view name) : name_(name) {}
    const std::string& name() const noexcept { return name_; }
    bool operator==(const RWStringID&) const = default;

private:
    std::string name_;
};
