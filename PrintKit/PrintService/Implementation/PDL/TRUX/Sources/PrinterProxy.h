#pragma once
// One static object per printer family: registers itself in the process-wide
// list (newest first) and creates the family's printer.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/KitTypes.h"

#include <cstddef>

namespace trux {

class Printer;
class SystemServices;

class PrinterProxy {
public:
    // models: NUL-terminated entries one after another, ended by an empty one.
    PrinterProxy(const char* familyName, const char* models, int32_t typeNumber);
    virtual ~PrinterProxy();
    PrinterProxy(const PrinterProxy&) = delete;
    PrinterProxy& operator=(const PrinterProxy&) = delete;

    virtual Printer* NewPrinter(SystemServices* services) const = 0;
    virtual int32_t PrinterTypeNumber() const { return m_typeNumber; }
    virtual uint32_t FamilyBit() const = 0;

    const char* familyName() const { return m_familyName; }
    const char* models() const { return m_models; }
    size_t modelCount() const { return m_modelCount; }
    // 1 when the text is the family name or contains one of the prefixes.
    int Matches(const char* text) const;

    PrinterProxy* next = nullptr;

private:
    const char* m_familyName;
    const char* m_models;
    size_t m_modelCount = 0;
    int32_t m_typeNumber;
};

// The process-wide proxy list.
struct ProxyList {
    static PrinterProxy* Head();
    static size_t Count();
    static size_t TotalModels();
    static void Register(PrinterProxy* proxy);
    static void Unregister(PrinterProxy* proxy);
    // Family name of the next proxy after cursor (null cursor: the head).
    static const char* NextFamily(PrinterProxy*& cursor);
    // The next model prefix of a proxy (null cursor: the first).
    static const char* NextModel(const PrinterProxy* proxy, const char*& cursor);
    // The first proxy that matches a model or family name; a full device ID
    // matches none.
    static PrinterProxy* FindProxy(const char* text);
};

} // namespace trux
