/*
 * Shows a picture and a message in place of missing content. loadView builds the views,
 * viewDidLoad fills them according to m_type, and viewDidLayoutSubviews fits the wrapping to the
 * final width.
 */
#include "ui/MPEmptyHolderViewController.h"

#include "platform/foundation/Bundle.h"
#include "ui/MPCellTheme.h"

PLATFORM_DEFINE_CLASS(MPEmptyHolderViewController);

using namespace platform;

const char* MPEmptyHolderViewController::imageNameForType(unsigned type) { return type == 0 ? "icon-file-blue-doc" : "empty-picture-icon"; }

// Type 0 stands for documents and any other number for photos, as with the image name. The result
// is a key that viewDidLoad passes to localized.
const char* MPEmptyHolderViewController::messageKeyForType(unsigned type)
{
    return type == 0 ? "cSavedDocumentsWillBeShownMessage" : "cSavedPhotosWillBeShownMessage";
}

void MPEmptyHolderViewController::loadView()
{
    auto root = makeView<View>(Rect { 0, 0, 320, 480 });
    root->setBackgroundColor(Color::whiteColor());
    // Centred in the 320 wide root, 110 + 100 + 110; the flexible side margins keep it so at other
    // widths.
    imageView = makeView<ImageView>(Rect { 110, 120, 100, 100 });
    imageView->setContentMode(ContentMode::Center);
    imageView->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin | AutoresizingFlexibleBottomMargin);
    messageLabel = makeView<Label>(Rect { 20, 240, 280, 80 });
    messageLabel->setNumberOfLines(0);
    messageLabel->setTextAlignment(TextAlignment::Center);
    messageLabel->setTextColor(Color::gray());
    messageLabel->setFont(MPCellTheme::regularCustomFontWithSize(16));
    messageLabel->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleBottomMargin);
    root->addSubview(imageView);
    root->addSubview(messageLabel);
    setView(root);
}

void MPEmptyHolderViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    imageView->setImage(Image::named(imageNameForType(m_type)));
    messageLabel->setText(localized(messageKeyForType(m_type)));
}

void MPEmptyHolderViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    // The label's width is known just after layout. Wrapping is set to it, and the call below
    // applies any layout this makes necessary.
    messageLabel->setPreferredMaxLayoutWidth(messageLabel->frame().size.width);
    view()->layoutIfNeeded();
}
