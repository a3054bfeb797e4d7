#pragma once
// The coding operations of an object that travels as XML through
// MPXMLCoder. Every operation is optional: override the ones the object
// supports. A coder treats an operation left at its default as missing (an
// object that cannot encode is skipped, a class that cannot decode gives
// nothing).
//
//   class MPTOVAProductStatus : public platform::Object, public MPXMLCoding {
//       bool initWithXMLCoder(MPXMLCoder& coder) override
//       {
//           status = coder.decodeStringForKey("StatusCategory");
//           return true;
//       }
//       void encodeWithXMLCoder(MPXMLCoder& coder) const override
//       {
//           coder.encodeString(status, "psdyn:StatusCategory");
//       }
//       std::optional<std::string> status;
//   };
//
// Its operations run on the thread of the coder that calls them.

class MPXMLCoder;

class MPXMLCoding {
public:
    virtual ~MPXMLCoding() = default;

    // Fills a freshly made object from the coder's current element; false
    // when the object cannot be made from it.
    virtual bool initWithXMLCoder(MPXMLCoder& coder);
    // Writes the object's content into the coder's current element.
    virtual void encodeWithXMLCoder(MPXMLCoder& coder) const;
    // Updates an existing object from the coder's current element.
    virtual void setupWithXMLCoder(MPXMLCoder& coder);
};
