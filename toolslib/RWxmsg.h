/*
 * Owns its message text, so the pointer from what() lasts no longer than the exception object.
 */
#pragma once
// Base of the class library's exceptions.

#include <exception>
#include <string>

class RWxmsg : public std::exception {
public:
    explicit RWxmsg(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& why() const noexcept { return message_; }

private:
    std::string message_;
};
