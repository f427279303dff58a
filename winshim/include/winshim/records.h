#pragma once
// The records the driver reads and writes through the Windows interfaces.
// DEVMODEW holds no pointers and is byte-exact (220 bytes, little-endian
// host); the spooler records hold pointers, so their sizes follow the host's
// pointer width and their field order is what is checked.

#include "winshim/types.h"

#include <cstddef>

struct POINT {
    LONG x; ///< horizontal
    LONG y; ///< vertical
};
static_assert(sizeof(POINT) == 8);

struct POINTS {
    SHORT x; ///< horizontal
    SHORT y; ///< vertical
};
static_assert(sizeof(POINTS) == 4);

struct SIZEL {
    LONG cx; ///< width
    LONG cy; ///< height
};
static_assert(sizeof(SIZEL) == 8);
using SIZE = SIZEL;

struct RECTL {
    LONG left;   ///< left edge
    LONG top;    ///< top edge
    LONG right;  ///< right edge (exclusive)
    LONG bottom; ///< bottom edge (exclusive)
};
static_assert(sizeof(RECTL) == 16);
using RECT = RECTL;

struct FILETIME {
    DWORD dwLowDateTime;  ///< low half of 100 ns ticks since 1601-01-01
    DWORD dwHighDateTime; ///< high half
};
static_assert(sizeof(FILETIME) == 8);

/// The public DEVMODE of the printing interface, printer variant: 220 bytes.
struct DEVMODEW {
    WCHAR dmDeviceName[32];  ///< printer name, NUL-terminated within 32 units
    WORD dmSpecVersion;      ///< layout version of the public part
    WORD dmDriverVersion;    ///< driver's own version
    WORD dmSize;             ///< bytes of the public part
    WORD dmDriverExtra;      ///< bytes of private data after the public part
    DWORD dmFields;          ///< DM_* bits of the fields in use
    SHORT dmOrientation;     ///< 1 portrait, 2 landscape
    SHORT dmPaperSize;       ///< paper size code
    SHORT dmPaperLength;     ///< tenths of a millimetre
    SHORT dmPaperWidth;      ///< tenths of a millimetre
    SHORT dmScale;           ///< percent
    SHORT dmCopies;          ///< copies
    SHORT dmDefaultSource;   ///< paper source code
    SHORT dmPrintQuality;    ///< dpi, or a negative quality code
    SHORT dmColor;           ///< 1 monochrome, 2 colour
    SHORT dmDuplex;          ///< 1 simplex, 2 long edge, 3 short edge
    SHORT dmYResolution;     ///< vertical dpi
    SHORT dmTTOption;        ///< TrueType handling
    SHORT dmCollate;         ///< 0 off, 1 on
    WCHAR dmFormName[32];    ///< form name, NUL-terminated within 32 units
    WORD dmLogPixels;        ///< display only
    DWORD dmBitsPerPel;      ///< display only
    DWORD dmPelsWidth;       ///< display only
    DWORD dmPelsHeight;      ///< display only
    DWORD dmDisplayFlags;    ///< display only
    DWORD dmDisplayFrequency; ///< display only
    DWORD dmICMMethod;       ///< colour matching method
    DWORD dmICMIntent;       ///< colour matching intent
    DWORD dmMediaType;       ///< media type
    DWORD dmDitherType;      ///< dither type
    DWORD dmReserved1;       ///< zero
    DWORD dmReserved2;       ///< zero
    DWORD dmPanningWidth;    ///< zero
    DWORD dmPanningHeight;   ///< zero
};
static_assert(sizeof(DEVMODEW) == 220);
static_assert(offsetof(DEVMODEW, dmSpecVersion) == 64);
static_assert(offsetof(DEVMODEW, dmDriverVersion) == 66);
static_assert(offsetof(DEVMODEW, dmSize) == 68);
static_assert(offsetof(DEVMODEW, dmDriverExtra) == 70);
static_assert(offsetof(DEVMODEW, dmFields) == 72);
static_assert(offsetof(DEVMODEW, dmOrientation) == 76);
static_assert(offsetof(DEVMODEW, dmPaperSize) == 78);
static_assert(offsetof(DEVMODEW, dmPaperLength) == 80);
static_assert(offsetof(DEVMODEW, dmPaperWidth) == 82);
static_assert(offsetof(DEVMODEW, dmScale) == 84);
static_assert(offsetof(DEVMODEW, dmCopies) == 86);
static_assert(offsetof(DEVMODEW, dmDefaultSource) == 88);
static_assert(offsetof(DEVMODEW, dmPrintQuality) == 90);
static_assert(offsetof(DEVMODEW, dmColor) == 92);
static_assert(offsetof(DEVMODEW, dmDuplex) == 94);
static_assert(offsetof(DEVMODEW, dmYResolution) == 96);
static_assert(offsetof(DEVMODEW, dmTTOption) == 98);
static_assert(offsetof(DEVMODEW, dmCollate) == 100);
static_assert(offsetof(DEVMODEW, dmFormName) == 102);
static_assert(offsetof(DEVMODEW, dmLogPixels) == 166);
static_assert(offsetof(DEVMODEW, dmBitsPerPel) == 168);
static_assert(offsetof(DEVMODEW, dmICMMethod) == 188);
static_assert(offsetof(DEVMODEW, dmICMIntent) == 192);
static_assert(offsetof(DEVMODEW, dmPanningHeight) == 216);

/// Printer information, level 2. Strings and the DEVMODE point into the
/// same buffer as the record when the spooler filled it.
struct PRINTER_INFO_2W {
    LPWSTR pServerName;        ///< "\\server" for a connection, null when local
    LPWSTR pPrinterName;       ///< printer name
    LPWSTR pShareName;         ///< share name
    LPWSTR pPortName;          ///< port name
    LPWSTR pDriverName;        ///< driver (model) name
    LPWSTR pComment;           ///< comment
    LPWSTR pLocation;          ///< location
    DEVMODEW* pDevMode;        ///< the printer's DEVMODE, or null
    LPWSTR pSepFile;           ///< separator page file
    LPWSTR pPrintProcessor;    ///< print processor
    LPWSTR pDatatype;          ///< default data type
    LPWSTR pParameters;        ///< processor parameters
    void* pSecurityDescriptor; ///< always null here
    DWORD Attributes;          ///< PRINTER_ATTRIBUTE_* bits
    DWORD Priority;            ///< queue priority
    DWORD DefaultPriority;     ///< default job priority
    DWORD StartTime;           ///< minutes after midnight
    DWORD UntilTime;           ///< minutes after midnight
    DWORD Status;              ///< status bits
    DWORD cJobs;               ///< queued jobs
    DWORD AveragePPM;          ///< pages per minute
};
static_assert(offsetof(PRINTER_INFO_2W, pDevMode) == 7 * sizeof(void*));
static_assert(offsetof(PRINTER_INFO_2W, Attributes) == 13 * sizeof(void*));
static_assert(sizeof(PRINTER_INFO_2W) == 13 * sizeof(void*) + 8 * sizeof(DWORD));

/// What OpenPrinterW is asked for.
struct PRINTER_DEFAULTSW {
    LPWSTR pDatatype;      ///< ignored
    DEVMODEW* pDevMode;    ///< ignored
    ACCESS_MASK DesiredAccess; ///< PRINTER_ACCESS_* / PRINTER_ALL_ACCESS
};
static_assert(offsetof(PRINTER_DEFAULTSW, DesiredAccess) == 2 * sizeof(void*));

/// Driver information, level 2.
struct DRIVER_INFO_2W {
    DWORD cVersion;      ///< driver model version (2)
    LPWSTR pName;        ///< driver name
    LPWSTR pEnvironment; ///< "Windows NT x86"
    LPWSTR pDriverPath;  ///< Windows path of the rendering module
    LPWSTR pDataFile;    ///< Windows path of the driver data file
    LPWSTR pConfigFile;  ///< Windows path of the interface module
};
static_assert(offsetof(DRIVER_INFO_2W, pName) == sizeof(void*));
static_assert(sizeof(DRIVER_INFO_2W) == 6 * sizeof(void*));

/// A spooler form, level 1; sizes in thousandths of a millimetre.
struct FORM_INFO_1W {
    DWORD Flags;         ///< FORM_USER 0, FORM_BUILTIN 1, FORM_PRINTER 2
    LPWSTR pName;        ///< form name
    SIZEL Size;          ///< sheet size
    RECTL ImageableArea; ///< printable area on the sheet
};
static_assert(offsetof(FORM_INFO_1W, pName) == sizeof(void*));
static_assert(offsetof(FORM_INFO_1W, Size) == 2 * sizeof(void*));
static_assert(sizeof(FORM_INFO_1W) == 2 * sizeof(void*) + 24);

#define OFS_MAXPATHNAME 128
/// What OpenFile reports about a file.
struct OFSTRUCT {
    BYTE cBytes;                     ///< size of this record
    BYTE fFixedDisk;                 ///< 1: the file is on a fixed disk
    WORD nErrCode;                   ///< error code when the call failed
    WORD Reserved1;                  ///< zero
    WORD Reserved2;                  ///< zero
    CHAR szPathName[OFS_MAXPATHNAME]; ///< Windows path of the file found
};
static_assert(sizeof(OFSTRUCT) == 136);

/// One entry of a directory scan.
struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;     ///< FILE_ATTRIBUTE_* bits
    FILETIME ftCreationTime;    ///< as the last write
    FILETIME ftLastAccessTime;  ///< as the last write
    FILETIME ftLastWriteTime;   ///< last modification
    DWORD nFileSizeHigh;        ///< high half of the size
    DWORD nFileSizeLow;         ///< low half of the size
    DWORD dwReserved0;          ///< zero
    DWORD dwReserved1;          ///< zero
    WCHAR cFileName[MAX_PATH];  ///< name as stored on disk
    WCHAR cAlternateFileName[14]; ///< empty
};
static_assert(offsetof(WIN32_FIND_DATAW, cFileName) == 44);
static_assert(sizeof(WIN32_FIND_DATAW) == 592);

/// A recursive lock; the stand-in keeps its state behind `impl`.
struct CRITICAL_SECTION {
    void* impl; ///< owned by the stand-in between Initialize and Delete
};

/// The C run-time time record.
struct _timeb {
    std::int64_t time;   ///< seconds since 1970-01-01 UTC
    USHORT millitm;      ///< milliseconds
    SHORT timezone;      ///< minutes west of UTC
    SHORT dstflag;       ///< non-zero while daylight saving time is in force
};

struct SECURITY_ATTRIBUTES;
