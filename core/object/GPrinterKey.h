#pragma once
// What names a printer to the driver server. The printer-interface module's
// subclass holds the printer handle and the printer, driver and port names.
// Every key handed to the server becomes the server's, which deletes it.

class GPrinterKey {
public:
    virtual ~GPrinterKey();

    /// 1 when `other` names the same printer; the base cannot tell and
    /// answers 0.
    virtual int isSame(const GPrinterKey& other) const;
    /// 1 when `other` names a printer of the same driver, so that a cached
    /// per-printer object can be rebound to it.
    virtual int isSameDriver(const GPrinterKey& other) const = 0;

protected:
    GPrinterKey() = default;
    GPrinterKey(const GPrinterKey&) = default;
    GPrinterKey& operator=(const GPrinterKey&) = default;
};
