#pragma once
// Finds out what the client needs to know of one cloud printer, from its
// link at the cloud print service or from its e-mail address, and hands it
// over as one flat attribute dictionary. It runs a chain of resolve
// operations on a service manager of its own: the printers list for the
// address, the printer, then, as the delegate asks, the printer's e-mail
// address, its processing elements and its status. Once resolved, a new
// start fetches only those three again and refills the dictionary.
//
// Not thread-safe: a resolver lives on the thread that makes it (checked
// in Debug builds), which must run a run loop; the operations report there.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloudprint/operations/MPCPOperation.h"
#include "cloudprint/resources/GBCloudPrintPrinter.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/Value.h"

class GBCPPrinterAttributesResolver;

// Every operation optional; the questions answer yes when not implemented.
class GBCPPrinterAttributesResolverDelegate {
public:
    virtual ~GBCPPrinterAttributesResolverDelegate() = default;
    virtual void printerAttributesResolverWillResolve(GBCPPrinterAttributesResolver&) { }
    virtual bool printerAttributesResolverShouldResolveStatus(GBCPPrinterAttributesResolver&) { return true; }
    virtual bool printerAttributesResolverShouldResolveProcessingElements(GBCPPrinterAttributesResolver&) { return true; }
    virtual bool printerAttributesResolverShouldResolveEmail(GBCPPrinterAttributesResolver&) { return true; }
    virtual void printerAttributesResolverDidResolveAttributes(GBCPPrinterAttributesResolver&, const platform::Value& attributes) { }
    // The failing operation's error, or none when there was nothing to resolve.
    virtual void printerAttributesResolverDidFinishWithError(GBCPPrinterAttributesResolver&,
        const std::optional<platform::Error>& error) { }
};

class GBCPPrinterAttributesResolver : public MPCPOperationDelegate,
                                      public std::enable_shared_from_this<GBCPPrinterAttributesResolver> {
public:
    enum Status : int {
        kNotStarted = 0,
        kResolving = 1,
        kResolved = 2,
        kFailed = 3,
        kCancelled = 4,
    };

    // Nothing to resolve yet: starting fails at once.
    [[nodiscard]] static std::shared_ptr<GBCPPrinterAttributesResolver> resolver();
    // Null without a link.
    [[nodiscard]] static std::shared_ptr<GBCPPrinterAttributesResolver> resolverWithPrinterLink(const std::optional<std::string>& link);
    // Null without an address.
    [[nodiscard]] static std::shared_ptr<GBCPPrinterAttributesResolver> resolverWithPrinterEmail(const std::optional<std::string>& email);
    ~GBCPPrinterAttributesResolver() override;

    // Begins or repeats resolution; nothing while resolving.
    void start();
    // Stops the running operations without telling the delegate.
    void cancel();
    // A copy of the dictionary; null before the first fill.
    [[nodiscard]] platform::Value attributes() const;

    [[nodiscard]] std::shared_ptr<GBCPPrinterAttributesResolverDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<GBCPPrinterAttributesResolverDelegate>& delegate) { m_delegate = delegate; }
    // The resolver's own manager, made on first use for the account's service.
    [[nodiscard]] const std::shared_ptr<GBCloudPrintServiceManager>& serviceManager();
    [[nodiscard]] const std::shared_ptr<GBCloudPrintPrinter>& printer();
    void setPrinter(std::shared_ptr<GBCloudPrintPrinter> printer) { m_printer = std::move(printer); }
    [[nodiscard]] const std::shared_ptr<GBCloudPrintPrinterReferences>& printers();
    void setPrinters(std::shared_ptr<GBCloudPrintPrinterReferences> printers) { m_printers = std::move(printers); }
    [[nodiscard]] Status status() const { return m_status; }
    void setStatus(Status status) { m_status = status; }
    [[nodiscard]] const platform::Value& mutableAttributes() const { return m_mutableAttributes; }
    void setMutableAttributes(platform::Value attributes) { m_mutableAttributes = std::move(attributes); }
    [[nodiscard]] const std::shared_ptr<MPCPCompositeOperation>& operation() const { return m_operation; }
    // The previous operation is stopped and no longer reports here.
    void setOperation(std::shared_ptr<MPCPCompositeOperation> operation);

    // Reads of the printer tree; nothing when a step is absent.
    [[nodiscard]] std::optional<std::string> link() const;
    [[nodiscard]] std::optional<std::string> email() const;
    [[nodiscard]] std::optional<std::string> name() const;
    [[nodiscard]] std::optional<std::string> info() const;
    [[nodiscard]] std::optional<std::string> streetAddress1() const;
    [[nodiscard]] std::optional<std::string> streetAddress2() const;
    [[nodiscard]] std::optional<std::string> city() const;
    [[nodiscard]] std::optional<std::string> state() const;
    [[nodiscard]] std::optional<std::string> country() const;
    [[nodiscard]] std::optional<std::string> postalCode() const;
    [[nodiscard]] platform::Value location() const;
    [[nodiscard]] std::optional<std::string> latitude() const;
    [[nodiscard]] std::optional<std::string> longitude() const;
    [[nodiscard]] platform::Value geoLocation() const;
    [[nodiscard]] std::optional<std::string> makeAndModel() const;
    [[nodiscard]] std::optional<std::string> moreInfo() const;
    [[nodiscard]] std::optional<std::string> modelNumber() const;
    [[nodiscard]] std::optional<std::string> serialNumber() const;
    [[nodiscard]] std::optional<std::string> printerID() const;
    [[nodiscard]] std::optional<std::string> UILanguage() const;
    [[nodiscard]] std::optional<std::string> printerState() const;
    [[nodiscard]] std::optional<bool> connectionState() const;
    [[nodiscard]] std::optional<bool> isAcceptingJobs() const;
    [[nodiscard]] std::optional<std::vector<std::string>> qualitySupported() const;
    [[nodiscard]] std::optional<std::vector<std::string>> marginTypeSupported() const;
    [[nodiscard]] std::optional<std::vector<std::string>> colorSupported() const;
    [[nodiscard]] std::optional<std::vector<platform::Value>> inputBinSupported() const;
    [[nodiscard]] platform::Value processingElementsSupported() const;
    [[nodiscard]] platform::Value printerStatus() const;

    // MPCPOperationDelegate: the composite's progress.
    void operationWillStart(MPCPOperation& operation) override;
    void operationDidFinish(MPCPOperation& operation) override;
    void operationDidFailWithError(MPCPOperation& operation, const platform::Error& error) override;
    void compositeOperationDidPerformOperation(MPCPCompositeOperation& composite, MPCPOperation& operation) override;

    GBCPPrinterAttributesResolver() = default;

private:
    [[nodiscard]] std::shared_ptr<MPCPOperation> resolveOperation(const std::string& name, std::shared_ptr<GBCloudPrintObject> object);
    [[nodiscard]] std::vector<std::shared_ptr<MPCPOperation>> genericOperations();
    [[nodiscard]] std::vector<std::shared_ptr<MPCPOperation>> operationsForLink(const std::optional<std::string>& href);
    [[nodiscard]] std::vector<std::shared_ptr<MPCPOperation>> operationsForEmail(const std::string& email);
    void fillAttributes();
    [[nodiscard]] bool wantsProcessingElements();

    std::weak_ptr<GBCPPrinterAttributesResolverDelegate> m_delegate;
    std::shared_ptr<GBCloudPrintServiceManager> m_serviceManager;
    std::shared_ptr<GBCloudPrintPrinter> m_printer;
    std::shared_ptr<GBCloudPrintPrinterReferences> m_printers;
    Status m_status { kNotStarted };
    platform::Value m_mutableAttributes;
    std::shared_ptr<MPCPCompositeOperation> m_operation;
    platform::ThreadAffinity m_thread;
};
