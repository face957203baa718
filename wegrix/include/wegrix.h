/*
 * wegrix.h - the OP box device library's public C interface.
 *
 * The one declaration of the 45 exported functions and of the report callback
 * types, shared by the library (libwegrix.so), the tool and the test fakes.
 *
 * Conventions
 *  - Arguments pass by value in the order given. Integers are 32-bit signed;
 *    a byte travels as uint8_t (promoted to a full slot).
 *  - Texts are NUL-terminated GBK byte strings. Texts passed in are only read.
 *    Texts returned or passed to a callback belong to the library: a returned
 *    text stays valid until the next call on the link, a callback's text only
 *    during the callback. Copy them at once.
 *  - `pw` is the device password, always the last argument.
 *  - bool results: true = success. Integer results say their own sense below.
 *  - No function throws or aborts; every failure is a result.
 *
 * Thread rules
 *  - One link at a time. Calls are serialised: the library holds one request
 *    on the wire at a time; a second thread's call waits its turn.
 *  - A report that a call provokes (weight after __Weight, status after
 *    __GetOpBoxInfo, temperature table, country code, ...) is delivered on the
 *    calling thread, through the registered callback, before the call returns.
 *  - Reports that arrive with no call waiting for them (the weight stream, the
 *    text weight lines of the active protocol) are delivered on the library's
 *    reader thread. A callback must not block for long there.
 *  - A call made from inside a callback (or from inside the progress callback
 *    of __DownloadProgramme) never deadlocks: while a call of the same thread
 *    is in progress the library answers a nested device call at once with
 *    failure (result code WG_RESULT_BUSY, "retry").
 *  - After a failure, __WegrixLastResult() gives the result code and
 *    __WegrixLastReason() the words for why, where the library has them (below).
 *  - After __Getleadinfo or __GetleadinfoEx, __WegrixLastSealRecord() gives
 *    the seal record fetched (below).
 *  - After __IdentifyHard, __WegrixLastHardwareId() gives the box's
 *    identification text (below).
 *  - __WegrixLinkState() tells at any time whether the open link is still
 *    there (below).
 */
#ifndef WEGRIX_H
#define WEGRIX_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(WEGRIX_BUILDING_LIBRARY)
#define WEGRIX_API __attribute__((visibility("default")))
#else
#define WEGRIX_API
#endif

/* Result codes (the error-text table's codes). */
enum {
    WG_RESULT_OK = 0,
    WG_RESULT_PORT_OPEN_FAILED = -2, /* the link could not be opened */
    WG_RESULT_PORT_NOT_OPEN = -1,    /* a device call with no open link */
    WG_RESULT_INVALID_DATA = 1,      /* from the box: a field it cannot use */
    WG_RESULT_LENGTH_ERROR = 2,      /* from the box: payload size wrong for the command */
    WG_RESULT_INVALID_COMMAND = 3,   /* from the box: unknown, or not allowed in its state */
    WG_RESULT_CHECKSUM_ERROR = 4,    /* from the box: firmware image checksum wrong */
    WG_RESULT_CRC_ERROR = 5,         /* from the box: it received a frame with a bad CRC */
    WG_RESULT_ILLEGAL_DATA = 6,      /* from the box: wrong password or value out of range */
    WG_RESULT_BOX_BUSY = 7,          /* from the box: buffer full, try again later */
    WG_RESULT_TIMEOUT = 50004,       /* no answer within the configured time-out */
    WG_RESULT_WRITE_ERROR = 50007,   /* the link refused the bytes */
    WG_RESULT_BUSY = 50008           /* retry: damaged answer, or a nested call */
};

/* Communication modes of __SetCommMode. */
enum { WG_MODE_SERIAL = 1, WG_MODE_USB = 4 };

/* Status bits of a weight report (its last argument, as the box sent them). */
enum {
    WG_STATUS_STABLE = 0x01,           /* the reading has settled */
    WG_STATUS_OVERFLOW = 0x02,         /* beyond the range: the weights mean nothing */
    WG_STATUS_NO_POWER_ON_ZERO = 0x04, /* no zero was taken at power-on */
    WG_STATUS_BELOW_MINIMUM = 0x08,    /* below the minimum load */
    WG_STATUS_SOFT_UNLOCKED = 0x10,    /* the software lock is open */
    WG_STATUS_HARD_UNLOCKED = 0x20,    /* the hardware lock is open */
    WG_STATUS_LAST_DIGIT_ZERO = 0x40   /* the last digit is shown as 0 */
};

/* Indicator bits of a text weight report (its last argument). */
enum {
    WG_INDICATOR_ZERO = 0x10, /* the zero indicator is lit */
    WG_INDICATOR_TARE = 0x20  /* the tare indicator is lit: a net weight */
};

/* Report callbacks. */
typedef void (*WgIgnoredReport)(int32_t value);
typedef void (*WgWeightReport)(double net, double tare, double gross, int32_t kind,
                               int32_t decimals, int32_t unitIndex, int32_t rawAd,
                               int32_t filteredAd, int32_t zeroAd, int32_t weightAd,
                               int32_t status);
typedef void (*WgOpBoxInfoReport)(int32_t softUnlocked, int32_t hardUnlocked, int32_t mainUnit,
                                  int32_t scaleType, int32_t precision, int32_t gravityMicro);
typedef void (*WgVersionReport)(const char* versionText, int32_t date1, int32_t date2,
                                int32_t date3);
typedef void (*WgTextWeightReport)(const char* stateText, const char* headText,
                                   const char* valueText, const char* tailText, int32_t indicators);

typedef struct WgTemperaturePoint {
    int32_t temperature;
    int32_t zeroAd;
    double span; /* full-weight AD minus zero AD */
} WgTemperaturePoint;

enum { WG_TEMPERATURE_POINTS = 15 };

/* The 15 point records travel as one struct by value. */
typedef struct WgTemperaturePoints {
    WgTemperaturePoint points[WG_TEMPERATURE_POINTS];
} WgTemperaturePoints;

typedef void (*WgTemperatureReport)(int32_t compensating, int32_t compensationLevel,
                                    int32_t pointCount, WgTemperaturePoints points);
typedef void (*WgCountryCodeReport)(int32_t countryCode);

/* Download progress: state 0 = failed, 1 = complete, 2 = in progress. */
typedef void (*WgDownloadProgress)(int32_t current, int32_t total, int32_t state,
                                   const char* progressText);

/* Generic callback slot of __SetCallBackFunc; cast to the type its name expects. */
typedef void (*WgCallback)(void);

/* Name of the country-code callback slot (expects a WgCountryCodeReport). */
#define WG_CALLBACK_COUNTRY_CODE "OPBOXCOUNTRYCODEINFO"

/* --- configuration ------------------------------------------------------ */

/*
 * __Config(byteGapMs, answerTimeoutMs, attempts, six callbacks)
 *  byteGapMs:       a frame whose bytes stop for longer than this is dropped
 *                   (the tool passes 5);
 *  answerTimeoutMs: how long a call waits for its answer (2000);
 *  attempts:        how often a request is sent when its answer comes back
 *                   damaged or "busy" (1 = once, no repeat).
 * Values below 1 keep the library's defaults (5, 2000, 1).
 */
WEGRIX_API void __Config(int32_t byteGapMs, int32_t answerTimeoutMs, int32_t attempts,
                         WgIgnoredReport onIgnored, WgWeightReport onWeight,
                         WgOpBoxInfoReport onOpBoxInfo, WgVersionReport onVersion,
                         WgTextWeightReport onTextWeight, WgTemperatureReport onTemperature);
WEGRIX_API void __SetCallBackFunc(const char* name, WgCallback callback);

/* --- link ----------------------------------------------------------------- */

WEGRIX_API void __SetCommMode(int32_t mode);
/* *list is set to a library-owned, LF-separated list of USB serial adapters:
   one line each, its device path and, after a blank, its stable name under
   /dev/serial/by-id where udev gave it one. Either name opens the adapter. */
WEGRIX_API void __EnumUsbDeviceStr(char** list);
WEGRIX_API void __SetUsbDeviceStr(const char* device);
/* port: a device path, HOST:PORT (raw TCP) or COM1..COM9 (alias folder). */
WEGRIX_API bool __Open(const char* port, int32_t baud);
WEGRIX_API bool __Close(void);
WEGRIX_API bool __Connection(const char* pw);
WEGRIX_API bool __Disconnection(const char* pw);
/* Nonzero = success. */
WEGRIX_API int32_t __ChangeProtocol(int32_t protocol);
/* choice 1 = save the current protocol as power-on default, 2 = restore; 0 = success. */
WEGRIX_API int32_t __SwitchProtocol(int32_t choice);
/* 0 = success. */
WEGRIX_API int32_t __IdentifyHard(void);

/* --- weighing ------------------------------------------------------------- */

WEGRIX_API bool __Frequency(int32_t rate, const char* pw);
WEGRIX_API bool __Weight(const char* pw);
WEGRIX_API bool __Zero(const char* pw);
WEGRIX_API bool __Tare(const char* pw);
WEGRIX_API bool __Taref(int32_t presetTare, const char* pw);
WEGRIX_API bool __SetUnitValue(int32_t unit, const char* pw);
/* Text protocol commands (active and passive protocols). */
WEGRIX_API bool __udeTare(void);
WEGRIX_API bool __uCleart(void);
WEGRIX_API const char* __udeWeight(void);
WEGRIX_API const char* __GetWeightPB(void);

/* --- factory -------------------------------------------------------------- */

WEGRIX_API bool __LoginfactoryMode(const char* pw);
WEGRIX_API bool __LogoutfactoryMode(const char* pw);
WEGRIX_API bool __UnlockSafe(const char* pw);
WEGRIX_API bool __lockSafe(const char* pw);
WEGRIX_API bool __GetOpBoxInfo(const char* pw);
WEGRIX_API bool __ZeroStudy(const char* pw);
WEGRIX_API bool __FullWeightStudy(const char* pw);
WEGRIX_API bool __study25weight(const char* pw);
WEGRIX_API bool __LinearityStudy(const char* pw);
WEGRIX_API bool __ClearTemperatureValue(const char* pw);
WEGRIX_API bool __Temperatureex(const char* pw);
WEGRIX_API bool __Getleadinfo(const char* pw);
WEGRIX_API bool __GetleadinfoEx(const char* pw);
WEGRIX_API bool __Rehab(const char* pw);
WEGRIX_API bool __Clearparameter(const char* pw);
WEGRIX_API bool __GetOpBoxCountryCode(const char* pw);
WEGRIX_API bool __FullWeightf(int32_t capacityIndex, const char* pw);
WEGRIX_API bool __PrecisionValue(int32_t precisionIndex, const char* pw);
WEGRIX_API bool __TemperatureExpiation(int32_t value, const char* pw);
WEGRIX_API bool __SetOpBoxCountryCode(int32_t countryCode, const char* pw);
WEGRIX_API bool __SetWindLevel(int32_t level, const char* pw);
WEGRIX_API bool __Adjust(uint8_t siteMode, uint8_t calibrationCity, int32_t calibrationGravity,
                         uint8_t usageCity, int32_t usageGravity, const char* pw);

/* --- firmware ------------------------------------------------------------- */

/* Blocks until the download has ended. The transfer runs on a thread of the
   library; progress is delivered on the calling thread, so a progress callback
   that takes its time (pumps messages, shows a modal dialog) delays the
   progress, never the transfer. */
WEGRIX_API void __DownloadProgramme(const char* file, const char* port, int32_t baud,
                                    WgDownloadProgress progress);

/* --- extensions: not among the 45 ----------------------------------------- */

/* Result code of the last call made on this thread (WG_RESULT_*). */
WEGRIX_API int32_t __WegrixLastResult(void);

/*
 * Why the last call made on this thread failed, in words, for a person: for a
 * failed __Open, what was wrong with the port ("no such device: ...",
 * "permission denied: ... belongs to the group dialout ...", "busy: another
 * program holds ..."). "" after a success or when the library has no more to
 * say than the result code. Never NULL; the text belongs to the library and
 * stays valid until this thread's next call. Reading it changes nothing.
 */
WEGRIX_API const char* __WegrixLastReason(void);

/* The box's two electronic lead seals. */
enum {
    WG_SEAL_CERTIFICATION = 1, /* the state the box was certified in (__Getleadinfo) */
    WG_SEAL_ACTUAL = 2         /* its present state (__GetleadinfoEx) */
};

/* A seal record: how often the metrological parameters have changed, and the
   date of the last change. */
typedef struct WgSealRecord {
    int32_t seal;        /* WG_SEAL_CERTIFICATION or WG_SEAL_ACTUAL */
    int32_t changeCount; /* changes counted so far */
    int32_t year;        /* date of the last change: year (e.g. 2025), */
    int32_t month;       /* month 1..12, */
    int32_t day;         /* day 1..31 */
} WgSealRecord;

/*
 * Copies the seal record that this thread's last __Getleadinfo or
 * __GetleadinfoEx fetched into *record. Returns false and leaves *record alone
 * when that call failed or no such call was made on this thread (last result
 * WG_RESULT_INVALID_DATA), or when record is NULL. A fetch whose answer holds
 * no readable record fails itself: last result WG_RESULT_BUSY when the answer
 * lacks the record, WG_RESULT_INVALID_DATA when its text is not a record.
 */
WEGRIX_API bool __WegrixLastSealRecord(WgSealRecord* record);

/*
 * Sets *text to the identification text that this thread's last __IdentifyHard
 * got from the box (its hardware id, e.g. "OPBOX-HW21-000001"; GBK,
 * NUL-terminated). The text belongs to the library and stays valid until this
 * thread calls __IdentifyHard again. Returns false and leaves *text alone when
 * that call failed or no such call was made on this thread (last result
 * WG_RESULT_INVALID_DATA), or when text is NULL. An identification whose
 * answer lacks the text fails itself with WG_RESULT_BUSY.
 */
WEGRIX_API bool __WegrixLastHardwareId(const char** text);

/* The state of the link that __Open opened, as the library last saw it. */
enum {
    WG_LINK_CLOSED = 0, /* none: never opened, closed, or the last __Open failed */
    WG_LINK_UP = 1,     /* open, and its reader still receives */
    WG_LINK_LOST = 2    /* gone under the library (the far end closed, the device
                           was unplugged); the next device call opens it again */
};

/*
 * The link's state (WG_LINK_*). Never waits for a call in progress, may be
 * called from any thread and from inside a callback, and leaves the thread's
 * last result alone, so a program can poll it on a timer.
 */
WEGRIX_API int32_t __WegrixLinkState(void);

#ifdef __cplusplus
}
#endif

#endif /* WEGRIX_H */
