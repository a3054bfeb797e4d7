#pragma once
// The coding operations of a WS-Scan message: a request writes itself
// through the SOAP coder, a response reads itself from it. Both are
// optional; a coder asks implementsX() before it calls one. A class that is
// only written or only read leaves the other direction unimplemented, so
// the coder never calls it.
//
// Runs on the thread of the coder that calls it.

class MPGSOAPCoder;

class MPSOAPCoding {
public:
    virtual ~MPSOAPCoding() = default;

    virtual bool implementsInitWithSOAPCoder() const { return false; }
    // Fills a freshly made object from the element the coder just opened,
    // reading its children by name in the class's own order.
    virtual bool initWithSOAPCoder(MPGSOAPCoder&) { return false; }

    virtual bool implementsEncodeWithSOAPCoder() const { return false; }
    // Writes the object's content into the element the coder has open.
    virtual void encodeWithSOAPCoder(MPGSOAPCoder&) const { }
};

// A response class names the element it is read from ("wscn:ScanElements";
// a name without prefix matches in any namespace).
class MPSOAPQualifiedObject {
public:
    virtual ~MPSOAPQualifiedObject() = default;
    virtual const char* qualifiedName() const = 0;
};
