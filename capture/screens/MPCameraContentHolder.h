#pragma once
// The screen behind the capture tile: asks for camera access once, when
// its view loads, and then shows inside itself either the camera (the
// capture navigation its data source supplies) or the screen that
// explains how to allow the camera. The choice is kept for its life.
// Main thread only.

#include <memory>

#include "capture/screens/MPNoAccessToCameraViewController.h"
#include "platform/ui/ViewController.h"

class IMPCameraContentHolderDataSource {
public:
    virtual ~IMPCameraContentHolderDataSource() = default;
    [[nodiscard]] virtual std::shared_ptr<platform::ViewController> contentControllerForCameraPresenting() = 0;
};

class MPCameraContentHolder : public platform::ViewController {
    PLATFORM_CLASS(MPCameraContentHolder, platform::ViewController)

public:
    MPCameraContentHolder();

    void setDataSource(std::weak_ptr<IMPCameraContentHolderDataSource> dataSource) { m_dataSource = std::move(dataSource); }
    [[nodiscard]] const std::shared_ptr<platform::ViewController>& cameraPresenter() const { return m_cameraPresenter; }
    // Made on first use.
    [[nodiscard]] const std::shared_ptr<MPNoAccessToCameraViewController>& noAccessToCameraPresenter();
    // The screen shown inside: the camera or the explanation; none until
    // the access question is answered.
    [[nodiscard]] std::shared_ptr<platform::ViewController> embeddedController() const { return m_embedded; }

    void viewDidLoad() override;

private:
    void accessAnswered(bool granted);
    void embed(const std::shared_ptr<platform::ViewController>& controller);

    std::weak_ptr<IMPCameraContentHolderDataSource> m_dataSource;
    std::shared_ptr<platform::ViewController> m_cameraPresenter;
    std::shared_ptr<MPNoAccessToCameraViewController> m_noAccessToCameraPresenter;
    std::shared_ptr<platform::ViewController> m_embedded;
};
