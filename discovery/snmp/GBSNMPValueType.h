#pragma once
// The kind of an answered SNMP value (and of the value a SET request
// writes), told by the tag byte of the value. The numbers are the kinds'
// own and never change.

enum class GBSNMPValueType : int {
    String = 0,           // tags 0x03, 0x04
    Boolean = 1,          // tag 0x01
    Integer = 2,          // tag 0x02
    Sequence = 3,         // tag 0x10
    Set = 4,              // tag 0x11
    ObjectIdentifier = 5, // tag 0x06
    Null = 6,             // tag 0x05
    Other = 7,            // every other tag, e.g. Gauge32 (0x42) or TimeTicks (0x43), whose values are numbers
};
