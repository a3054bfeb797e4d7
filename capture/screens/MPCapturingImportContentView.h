#pragma once
// The picked photo on the import screen, fitted inside a 15-point margin
// and centred where it leaves room.
// Lives on the main thread, like every view.

#include <memory>

#include "platform/ui/ImageView.h"

class MPCapturingImportContentView : public platform::View {
    PLATFORM_CLASS(MPCapturingImportContentView, platform::View)

public:
    MPCapturingImportContentView();
    explicit MPCapturingImportContentView(platform::Rect frame);

    [[nodiscard]] platform::ImageRef image() const { return m_imageView->image(); }
    void setImage(platform::ImageRef image);
    [[nodiscard]] const std::shared_ptr<platform::ImageView>& imageView() const { return m_imageView; }

    [[nodiscard]] platform::Rect calculateImageViewFrame() const;
    void layoutSubviews() override;

private:
    void init();
    std::shared_ptr<platform::ImageView> m_imageView;
};
