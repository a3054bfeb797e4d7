#pragma once
// Document processors turn a document already shown in a viewer into a
// file of another type. GBHTMLDocumentProcessor turns the page of a web
// view into a MAFF archive ("application/maff"): the page rebuilder writes
// a page folder (index.html, resources), the resource map goes into its
// "^metadata^" folder, and the MAFF writer packs it on an operation queue.
// Every run ends with documentProcessorDidFinishProcessing, a cancel
// included.
//
// Lives on the main thread; only the writer runs on the processor's queue.

#include <memory>
#include <optional>
#include <string>

#include "PrintKit/PrintService/Archives/GBArchivingOperation.h"
#include "PrintKit/PrintService/WebArchive/GBHTMLDOMBuilder.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/ThreadAffinity.h"

class GBDocumentProcessor;
class GBMAFFCompressOperation;

class GBDocumentProcessorDelegate {
public:
    virtual ~GBDocumentProcessorDelegate() = default;
    virtual void documentProcessorWillStartProcessing(GBDocumentProcessor&) { }
    virtual void documentProcessorStateDidChange(GBDocumentProcessor&) { }
    virtual void documentProcessorDidFinishProcessing(GBDocumentProcessor&, const std::optional<platform::Error>&) { }
};

class GBDocumentProcessor : public std::enable_shared_from_this<GBDocumentProcessor> {
public:
    virtual ~GBDocumentProcessor() = default;
    // A processor for the web view's page; nothing without a web view.
    [[nodiscard]] static std::shared_ptr<GBDocumentProcessor> processorWithWebView(std::shared_ptr<platform::WebView> webView,
        GBHTTPHeaderFields requestHeader);

    virtual void startDocumentProcessing();
    virtual void cancelDocumentProcessing();
    virtual void finishDocumentProcessing();

    [[nodiscard]] bool isCanceled() const { return m_canceled; }
    const std::string& outputFilePath() const { return m_outputFilePath; }
    const std::optional<platform::Error>& error() const { return m_error; }
    virtual std::string outputMIMEType() const { return {}; }
    virtual std::string state() const { return {}; }
    void setDelegate(std::weak_ptr<GBDocumentProcessorDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<GBDocumentProcessorDelegate> delegate() const { return m_delegate.lock(); }

protected:
    bool m_canceled { false };
    std::string m_outputFilePath;
    std::optional<platform::Error> m_error;
    std::weak_ptr<GBDocumentProcessorDelegate> m_delegate;
};

class GBHTMLDocumentProcessor : public GBDocumentProcessor,
                                public GBHTMLDOMBuilderDelegate,
                                public GBArchivingOperationDelegate {
public:
    static constexpr double kStartDelay = 0.5;

    [[nodiscard]] static std::shared_ptr<GBHTMLDocumentProcessor> initWithWebView(std::shared_ptr<platform::WebView> webView,
        GBHTTPHeaderFields requestHeader);
    ~GBHTMLDocumentProcessor() override;

    void startDocumentProcessing() override;
    void cancelDocumentProcessing() override;
    void finishDocumentProcessing() override;
    std::string outputMIMEType() const override { return "application/maff"; }
    std::string state() const override { return m_state; }
    // Tells the delegate when the text changes; clearing always tells.
    void changeState(const std::string& state);

    const std::shared_ptr<platform::WebView>& webView() const { return m_webView; }
    const std::shared_ptr<GBHTMLDOMBuilder>& DOMBuilder() const { return m_DOMBuilder; }
    void setDOMBuilder(std::shared_ptr<GBHTMLDOMBuilder> builder);
    const GBHTTPHeaderFields& requestHeader() const { return m_requestHeader; }

    // GBHTMLDOMBuilderDelegate
    void DOMBuilderDidFinishDocument(GBHTMLDOMBuilder&, const std::optional<std::string>& path,
        const std::optional<platform::Error>& error) override;
    // GBArchivingOperationDelegate
    void archivingDidFinish(GBArchivingOperation& operation) override;
    void archivingDidFail(GBArchivingOperation& operation, const platform::Error& error) override;

    // Writes the builder's resource map into "<page folder>/^metadata^";
    // false when the folder cannot be made (also when it exists).
    bool saveResourceMap();

private:
    GBHTMLDocumentProcessor() = default;
    void startDOMBuilding();
    void startHTMLArchiving();
    void detachOperations();
    [[nodiscard]] std::string metadataFolder() const;

    platform::ThreadAffinity m_thread;
    std::shared_ptr<platform::WebView> m_webView;
    std::shared_ptr<GBHTMLDOMBuilder> m_DOMBuilder;
    std::shared_ptr<platform::OperationQueue> m_queue;
    std::shared_ptr<GBMAFFCompressOperation> m_writer;
    GBHTTPHeaderFields m_requestHeader;
    std::string m_state;
};
