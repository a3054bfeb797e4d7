/*
 * Builds a button's face from an image view and two labels under one content view, and fills it
 * from the stored image and strings. The constructor calls loadContentView, which chooses the
 * sizes, sets up the constraints and ends in refresh. The setters store a changed value and call
 * refresh, which copies all three values into the parts.
 */
#include "ui/MPImageAndTextButton.h"

#include "core/system/UIDevice+MPExtension.h"
#include "platform/ui/LayoutConstraint.h"
#include "ui/UIColor+KELColors.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPImageAndTextButton);

namespace image_and_text_button_detail {
// The two faces differ in their sizes only.
struct Face {
    double imageSide;
    double margin;
    double titleSize;
    double messageSize;
};
constexpr Face kPadFace { 96, 20, 22, 16 };
constexpr Face kPhoneFace { 64, 12, 18, 14 };
} // namespace image_and_text_button_detail

MPImageAndTextButton::MPImageAndTextButton(Rect frame)
    : Button(frame)
{
    loadContentView();
}

void MPImageAndTextButton::loadContentView()
{
    using image_and_text_button_detail::Face;
    const Face& face = UIDevice_MPExtension::iPadInterface() ? image_and_text_button_detail::kPadFace
                                                             : image_and_text_button_detail::kPhoneFace;
    // A repeated call replaces the old face instead of stacking a second one over it. The stored
    // title, message and image survive, and refresh puts them into the new parts.
    if (m_contentView)
        m_contentView->removeFromSuperview();
    auto content = makeView<View>();
    content->setUserInteractionEnabled(false); // taps go to the button beneath
    m_imageView = makeView<ImageView>();
    m_imageView->setContentMode(ContentMode::ScaleAspectFit);
    m_titleLabel = makeView<Label>();
    m_titleLabel->setFont(Font::boldSystemFont(face.titleSize));
    m_titleLabel->setTextColor(UIColor_KELColors::controlDarkGrayColorForState(ControlStateNormal));
    m_titleLabel->setNumberOfLines(0);
    m_messageLabel = makeView<Label>();
    m_messageLabel->setFont(Font::systemFont(face.messageSize));
    m_messageLabel->setTextColor(UIColor_KELColors::labelGrayColor());
    m_messageLabel->setNumberOfLines(0);
    for (const ViewRef& part : std::initializer_list<ViewRef> { m_imageView, m_titleLabel, m_messageLabel }) {
        // Without this, constraints made from the autoresizing mask would conflict with the ones
        // added below.
        part->setTranslatesAutoresizingMaskIntoConstraints(false);
        content->addSubview(part);
    }
    const std::map<std::string, ViewRef> views { { "image", m_imageView }, { "title", m_titleLabel }, { "message", m_messageLabel } };
    const std::map<std::string, double> metrics { { "side", face.imageSide }, { "margin", face.margin } };
    // On a phone both texts start at 12 + 64 + 12 = 88 from the left. The >= under the message
    // takes up spare height, so the texts stay at the top.
    for (const char* format : { "H:|-margin-[image(side)]-margin-[title]-margin-|", "H:[image]-margin-[message]-margin-|",
             "V:[image(side)]", "V:|-margin-[title]-4-[message]-(>=margin)-|" })
        content->addConstraints(LayoutConstraint::withVisualFormat(format, 0, metrics, views));
    // The visual format has no way to centre a view in its parent, so this one is made directly.
    content->addConstraint(LayoutConstraint::make(m_imageView, LayoutAttribute::CenterY, LayoutRelation::Equal, content, LayoutAttribute::CenterY));
    content->setFrame(bounds());
    content->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    m_contentView = content;
    addSubview(content);
    // During construction this runs the refresh of this class, even if a subclass overrides it.
    refresh();
}

void MPImageAndTextButton::refresh()
{
    if (!m_contentView)
        return;
    if (m_titleLabel)
        m_titleLabel->setText(m_title);
    if (m_messageLabel)
        m_messageLabel->setText(m_message);
    if (m_imageView)
        m_imageView->setImage(m_image);
    // A button still being made has no owner to lay out under; it is laid
    // out when first shown.
    if (!weak_from_this().expired())
        m_contentView->layoutIfNeeded();
}

void MPImageAndTextButton::setTitle(const std::string& title)
{
    if (title == m_title)
        return;
    m_title = title;
    refresh();
}

void MPImageAndTextButton::setMessage(const std::string& message)
{
    if (message == m_message)
        return;
    m_message = message;
    refresh();
}

void MPImageAndTextButton::setImage(std::shared_ptr<Image> image)
{
    // Compares pointers, so an equal picture held in another object still counts as a change.
    if (image == m_image)
        return;
    m_image = std::move(image);
    refresh();
}
