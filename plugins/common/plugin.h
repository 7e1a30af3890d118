/*
 * Component model plug-in interface (Linux x86-64 form).
 *
 * A plug-in is a shared library exporting, with C linkage, the data record
 * `compInfo` and five host slots. The host dlopen()s the library, reads the
 * record, writes the slots and then calls the two model operations of the
 * record for every instance and analysis point.
 *
 * Machine-level form on this platform:
 *  - every field of the record and of a property entry is one pointer-sized
 *    word (intptr_t or a pointer); integer fields hold small integers;
 *  - node indices passed to the models and to the netlist are int32_t;
 *  - the "member-style" calls (dllGetNumber and the netlist operations) are
 *    plain C functions that take the handle or object as their first argument.
 *
 * This header is plain C so that hosts written in C can include it.
 */
#ifndef RFSUITE_PLUGIN_H
#define RFSUITE_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define COMPINFO_VERSION 0x2010

/* First symbol text lives at this word index of the record. */
#define COMPINFO_SYMBOL_WORD 20

/* Message buffer size of the models' error texts (terminating NUL included). */
#define PLUGIN_MESSAGE_SIZE 2048

#if defined(__GNUC__)
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define PLUGIN_EXPORT
#endif

/* One entry of the record's property table (four words). */
typedef struct PropertyEntry {
    const char *name;         /* "C", "L", "max", "type", "Temp", "mode", "Package" */
    const char *defaultValue; /* e.g. "100 nF" */
    intptr_t display;         /* 1: shown on the schematic (value and variant) */
    const char *description;  /* may end in "{a,b,...}" or name options "[a, b]" */
} PropertyEntry;

/*
 * One entry of an instance's current property values (four words, same size
 * as PropertyEntry). Only the first word is read by the plug-ins; the others
 * belong to the host.
 */
typedef struct PropertyValue {
    const char *value; /* the value as text, NUL-terminated 8-bit string */
    void *host[3];
} PropertyValue;

/* The host's netlist object: its first word points to the operation table. */
typedef struct HostNetlist HostNetlist;

typedef void (*HostUnusedOp)(void);

/*
 * Operation table in the host's order. Positions not listed as used are never
 * called by the plug-ins; the host may leave them null.
 */
typedef struct HostNetlistOps {
    /* 1st: add (re, im) to system-matrix entry (row, column) */
    void (*addEntry)(HostNetlist *self, int32_t row, int32_t column, double re, double im);
    HostUnusedOp op2;
    /* 3rd: resistor between nodes a and b; `unused` is always 0.0 */
    void (*addResistor)(HostNetlist *self, int32_t a, int32_t b, double ohms, double unused);
    /* 4th: capacitor between a and b; `unused` is always 0 */
    void (*addCapacitor)(HostNetlist *self, int32_t a, int32_t b, double farads, int32_t unused);
    /* 5th: inductor between a and b whose branch current is node `branch` */
    void (*addInductor)(HostNetlist *self, int32_t a, int32_t b, int32_t branch, double henries,
                        int32_t unused);
    HostUnusedOp op6, op7, op8, op9, op10, op11;
    /* 12th: add value to noise correlation entry (row, column), e.g. 4*T*R of an
       inductor's series resistance on its branch variable; `unused` is 0.0 */
    void (*addNoiseEntry)(HostNetlist *self, int32_t row, int32_t column, double value, double unused);
    /* 13th: noise current source between a and b; value 4*T/R of the resistor R */
    void (*addNoiseCurrent)(HostNetlist *self, int32_t a, int32_t b, double value, double unused);
} HostNetlistOps;

struct HostNetlist {
    const HostNetlistOps *ops;
    /* the host's own data follows */
};

/*
 * calcModel / calcNoise, the same six arguments for both:
 *  component  host handle of the instance, only passed back to the slots
 *  nodes      host node indices: ports first, then the internal nodes
 *             (numPorts + numNodes entries)
 *  properties current values, one entry per property in table order
 *  state      host-owned instance memory of stateSize bytes
 *  netlist    the host's netlist object
 *  frequency  analysis frequency in hertz
 */
typedef void (*CalcFunc)(void *component, const int32_t *nodes, const PropertyValue *properties,
                         void *state, HostNetlist *netlist, double frequency);

/* The record. The symbol texts follow field 19 (see COMPINFO_SYMBOL_WORD). */
typedef struct CompInfo {
    intptr_t version;                  /*  0: COMPINFO_VERSION */
    const char *name;                  /*  1 */
    const char *description;           /*  2 */
    intptr_t numPorts;                 /*  3 */
    intptr_t numNodes;                 /*  4: internal nodes incl. branch variables */
    intptr_t reserved5;                /*  5 */
    intptr_t numProperties;            /*  6 */
    const PropertyEntry *properties;   /*  7 */
    intptr_t stateSize;                /*  8: bytes of the instance state block */
    intptr_t reserved9;                /*  9 */
    intptr_t reserved10;               /* 10 */
    intptr_t variantProperty;          /* 11: property index, or -1 */
    const char *const *symbols;        /* 12: one text per variant option */
    CalcFunc calcModel;                /* 13 */
    CalcFunc calcNoise;                /* 14 */
    const void *reserved15[5];         /* 15..19 */
} CompInfo;

/* Host slot types. */
typedef double (*DllGetNumberFunc)(void *component, const PropertyValue *property);
typedef void (*DllPrintErrorFunc)(void *component, const char *message);
typedef void (*DllPrintWarningFunc)(void *component, const char *message);
typedef void (*DllFuncWrapperFunc)(void);

/*
 * Host slots, exported by every plug-in, zero until the host writes them
 * (look them up with dlsym and store through the returned address).
 * dllPrintWarning, dllFuncWrapper and GND are never used by the models.
 */
extern PLUGIN_EXPORT DllGetNumberFunc dllGetNumber;
extern PLUGIN_EXPORT DllPrintErrorFunc dllPrintError;
extern PLUGIN_EXPORT DllPrintWarningFunc dllPrintWarning;
extern PLUGIN_EXPORT DllFuncWrapperFunc dllFuncWrapper;
extern PLUGIN_EXPORT intptr_t GND;

#ifdef __cplusplus
} /* extern "C" */

/* Plug-in side: the record with its N symbol texts stored behind field 19. */
template <int N>
struct CompInfoRecord {
    CompInfo head;
    const char *symbolTexts[N];
};

static_assert(sizeof(CompInfo) == COMPINFO_SYMBOL_WORD * sizeof(void *),
              "symbol texts must start at word 20");
static_assert(sizeof(PropertyEntry) == 4 * sizeof(void *), "property entry is four words");
static_assert(sizeof(PropertyValue) == sizeof(PropertyEntry), "value entry is four words");
#endif

#endif /* RFSUITE_PLUGIN_H */
