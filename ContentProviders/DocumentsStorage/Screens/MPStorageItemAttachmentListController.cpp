/*
 * Slides a table up from the bottom edge of a host view and back down by moving frames inside one
 * panel. Collapsed, the panel is as high as the header; a reveal first stretches it over the host,
 * then animates list, header and shadow upwards together. Hiding runs the slide backwards and
 * shrinks the panel only once the slide has ended. m_revealed changes when a slide starts, and the
 * deferred completion blocks check it again, so a slide reversed midway does not get the clean-up
 * or tap area of the earlier one.
 */
#include "ContentProviders/DocumentsStorage/Screens/MPStorageItemAttachmentListController.h"

#include <cmath>
#include <numbers>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

PLATFORM_DEFINE_CLASS(MPStorageItemAttachmentListController);

using namespace platform;

namespace attachment_list_detail {

// The arrow image is drawn for the revealed state: a half turn shows the collapsed one, and the
// identity transform set by a reveal turns it back.
const AffineTransform kCollapsedArrow = AffineTransform::rotation(std::numbers::pi);

// The view takes the image's own size, which later gives the header, arrow and shadow their
// heights. An image that isn't found gives a view of zero size, not a failure.
std::shared_ptr<ImageView> imageView(const char* name)
{
    auto image = Image::named(name);
    auto view = makeView<ImageView>(Rect { { 0, 0 }, image ? image->size() : Size {} });
    view->setImage(image);
    return view;
}

bool isPortrait(InterfaceOrientation o) { return o == InterfaceOrientation::Portrait || o == InterfaceOrientation::PortraitUpsideDown; }

} // namespace attachment_list_detail

MPStorageItemAttachmentListController::MPStorageItemAttachmentListController(double maxHeight, MPStorageItemRef attachmentsContainer,
    MPStorageItemAttachmentsTableViewController::SelectionBlock selection)
    : m_maxHeight(maxHeight), m_container(std::move(attachmentsContainer)), m_selection(std::move(selection))
{
}

// For blocks that outlive the call. The header and tap views belong to this controller and hold
// their recognizers, so a strong pointer in those handlers would make a cycle and keep the
// controller alive for good.
std::weak_ptr<MPStorageItemAttachmentListController> MPStorageItemAttachmentListController::weakSelf()
{
    return std::static_pointer_cast<MPStorageItemAttachmentListController>(selfRef());
}

// Builds the table on demand from the stored container and selection. The factory can return null,
// as it does for a null container; nothing is kept then, the next call tries again, and callers
// have to check the result.
std::shared_ptr<MPStorageItemAttachmentsTableViewController> MPStorageItemAttachmentListController::attachmentsTableController()
{
    if (!m_tableController)
        m_tableController = MPStorageItemAttachmentsTableViewController::initWithAttachmentsContainer(m_container, m_selection);
    return m_tableController;
}

// Built once and then handed out again, so the tap recognizer and the title are added a single
// time. The frame starts at the image's size; showInView and the reveal set the real width later.
std::shared_ptr<ImageView> MPStorageItemAttachmentListController::headerView()
{
    if (m_headerView)
        return m_headerView;
    m_headerView = attachment_list_detail::imageView("AttachmentListHeaderBackground");
    m_headerView->setUserInteractionEnabled(true);
    m_headerView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
    auto weak = weakSelf();
    m_headerView->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = weak.lock())
            self->handleHeaderViewTap();
    }));
    // The title and the arrow, centred together.
    auto label = makeView<Label>(Rect { 0, 6, 0, 27 });
    label->setText(localized("cAttachments"));
    label->setTextColor(Color::darkGray());
    label->setBackgroundColor(Color::clear());
    // sizeToFit is wanted for the width alone: the next line puts back the fixed top of 6 and
    // height of 27.
    label->sizeToFit();
    label->setFrame({ 0, 6, label->frame().width(), 27 });
    auto arrow = headerArrowView();
    arrow->setFrame({ label->frame().width() + 7, 10, arrow->bounds().width(), arrow->bounds().height() });
    // Title, a gap of 7 and the arrow make up the holder's width. With a title of 90 and an arrow
    // of 13 that is 110, so in a header 320 wide the holder starts at 160 - 55 = 105. Rounding
    // keeps it on a whole point.
    const double width = label->frame().width() + 7 + arrow->bounds().width();
    const double headerWidth = m_headerView->bounds().width();
    auto holder = makeView<View>(Rect { std::round(headerWidth / 2 - width / 2), 0, width, m_headerView->bounds().height() });
    holder->setBackgroundColor(Color::clear());
    // Both side margins flex, so the pair stays centred when the header is widened to its host.
    holder->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin);
    holder->addSubview(label);
    holder->addSubview(arrow);
    m_headerView->addSubview(holder);
    return m_headerView;
}

std::shared_ptr<ImageView> MPStorageItemAttachmentListController::headerArrowView()
{
    if (!m_headerArrowView) {
        m_headerArrowView = attachment_list_detail::imageView("AttachmentListHeaderArrow");
        m_headerArrowView->setAutoresizingMask(AutoresizingFlexibleLeftMargin);
        m_headerArrowView->setTransform(attachment_list_detail::kCollapsedArrow);
    }
    return m_headerArrowView;
}

// Starts fully transparent so that a reveal can fade it in. A caller that installs it without that
// animation must set the alpha itself.
std::shared_ptr<ImageView> MPStorageItemAttachmentListController::shadowView()
{
    if (!m_shadowView) {
        m_shadowView = attachment_list_detail::imageView("AttachmentListShadow");
        m_shadowView->setAlpha(0);
        m_shadowView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
    }
    return m_shadowView;
}

// An invisible layer over the document part of the panel that catches taps there. Its height is
// not flexible, so whoever moves the header has to set its frame again.
std::shared_ptr<View> MPStorageItemAttachmentListController::translucentTapView()
{
    if (!m_translucentTapView) {
        m_translucentTapView = makeView<View>();
        m_translucentTapView->setBackgroundColor(Color::clear());
        m_translucentTapView->setAutoresizingMask(AutoresizingFlexibleWidth);
        auto weak = weakSelf();
        m_translucentTapView->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
            if (auto self = weak.lock())
                self->handleTranslucentViewTap();
        }));
    }
    return m_translucentTapView;
}

// The root takes the header's frame, so the collapsed panel is exactly one header high. Its mask
// keeps it at the bottom of the host when the host changes height.
void MPStorageItemAttachmentListController::loadView()
{
    auto header = headerView();
    auto root = makeView<View>(header->frame());
    root->setBackgroundColor(Color::clear());
    root->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
    root->addSubview(header);
    setView(root);
}

// Keeps the panel's present height and changes only place and width: a header of 40 in a host of
// 500 lands at y 460.
void MPStorageItemAttachmentListController::showInView(const std::shared_ptr<View>& host)
{
    auto panel = view();
    const Rect hostBounds = host->bounds();
    const double height = panel->frame().height();
    panel->setFrame({ 0, hostBounds.height() - height, hostBounds.width(), height });
    host->addSubview(panel);
}

void MPStorageItemAttachmentListController::installShadowView()
{
    auto shadow = shadowView();
    const Rect header = headerView()->frame();
    // The shadow's bottom edge touches the header's top, so the header must be in its place before
    // this runs.
    shadow->setFrame({ 0, header.minY() - shadow->frame().height(), view()->bounds().width(), shadow->frame().height() });
    view()->addSubview(shadow);
}

void MPStorageItemAttachmentListController::removeShadowView()
{
    if (m_shadowView)
        m_shadowView->removeFromSuperview();
    m_shadowView.reset();
}

// Puts the list in with no height, right under the header. In a reveal that is the panel's bottom
// edge, from which the animation lets it grow.
void MPStorageItemAttachmentListController::installAttachmentList()
{
    auto table = attachmentsTableController();
    if (!table)
        return;
    auto list = table->view();
    list->setFrame({ 0, headerView()->frame().maxY(), view()->bounds().width(), 0 });
    view()->addSubview(list);
}

void MPStorageItemAttachmentListController::removeAttachmentList()
{
    // Asking for view() could load it just to take it away, hence the isViewLoaded check.
    if (m_tableController && m_tableController->isViewLoaded())
        m_tableController->view()->removeFromSuperview();
    m_tableController.reset();
}

// Covers the panel from its top down to the header. Measured from the header's present frame, so
// it belongs after the slide, not before.
void MPStorageItemAttachmentListController::installTranslucentTapView()
{
    auto tap = translucentTapView();
    tap->setFrame({ 0, 0, view()->bounds().width(), headerView()->frame().minY() });
    view()->addSubview(tap);
}

void MPStorageItemAttachmentListController::removeTranslucentTapView()
{
    if (m_translucentTapView)
        m_translucentTapView->removeFromSuperview();
}

void MPStorageItemAttachmentListController::handleHeaderViewTap()
{
    if (m_revealed)
        hideAttachmentList();
    else
        revealAttachmentList();
}

// Does nothing without a host, since the panel's size comes from it. The order matters: panel,
// header, shadow and list are each placed from the one before.
void MPStorageItemAttachmentListController::revealAttachmentList()
{
    auto panel = view();
    auto* host = panel->superview();
    if (m_revealed || !host)
        return;
    panel->setFrame(host->bounds());
    // While revealed the panel follows the host's height too; the end of hideAttachmentList puts
    // the bottom-bar mask back.
    panel->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // The header stays where it was on screen: at the bottom of the panel.
    auto header = headerView();
    header->setFrame({ 0, panel->bounds().height() - header->frame().height(), panel->bounds().width(), header->frame().height() });
    installShadowView();
    installAttachmentList();
    auto table = attachmentsTableController();
    // How far everything moves, which is also the list's final height. With maxHeight 300, a host
    // of 500 and a header of 40 it is 260; two rows of 54 need only 108, so the rise becomes 108
    // and bouncing goes off, as there is nothing to scroll.
    double rise = std::min(m_maxHeight, panel->bounds().height()) - header->frame().height();
    if (table && table->contentHeight() < rise) {
        table->setBounces(false);
        rise = table->contentHeight();
    }
    m_revealed = true;
    auto weak = weakSelf();
    View::animate(
        kSlideDuration,
        [weak, rise] {
            auto self = weak.lock();
            if (!self)
                return;
            if (self->m_tableController) {
                auto list = self->m_tableController->view();
                Rect frame = list->frame();
                // Top up by `rise` and height equal to `rise` leave the bottom edge where it was.
                // Header and shadow move by the same amount, so the three stay joined: in a panel
                // of 500 the list goes from 500 to 392 and a header of 40 from 460 to 352.
                list->setFrame({ frame.minX(), frame.minY() - rise, frame.width(), rise });
            }
            Rect header = self->m_headerView->frame();
            header.origin.y -= rise;
            self->m_headerView->setFrame(header);
            if (self->m_shadowView) {
                Rect shadow = self->m_shadowView->frame();
                shadow.origin.y -= rise;
                self->m_shadowView->setFrame(shadow);
                self->m_shadowView->setAlpha(1);
            }
            self->headerArrowView()->setTransform(AffineTransform {});
        },
        [weak](bool) {
            // The tap area comes last, and only if no hide began during the slide; otherwise it
            // would lie over a list on its way out.
            DispatchQueue::main()->async([weak] {
                if (auto self = weak.lock(); self && self->m_revealed)
                    self->installTranslucentTapView();
            });
        });
}

void MPStorageItemAttachmentListController::hideAttachmentList()
{
    if (!m_revealed)
        return;
    // Taken away before the slide, because its frame fits only the revealed position of the
    // header.
    removeTranslucentTapView();
    m_revealed = false;
    auto weak = weakSelf();
    View::animate(
        kSlideDuration,
        [weak] {
            auto self = weak.lock();
            if (!self)
                return;
            // Without a table the header's own bottom is the target, so the header stays put. With
            // one, the list shrinks onto its bottom edge: a list from 392 to 500 gives 500, and a
            // header of 40 ends at 460.
            double listTop = self->m_headerView->frame().maxY();
            if (self->m_tableController) {
                auto list = self->m_tableController->view();
                const Rect frame = list->frame();
                listTop = frame.minY() + frame.height();
                list->setFrame({ frame.minX(), listTop, frame.width(), 0 });
            }
            Rect header = self->m_headerView->frame();
            header.origin.y = listTop - header.height();
            self->m_headerView->setFrame(header);
            if (self->m_shadowView) {
                Rect shadow = self->m_shadowView->frame();
                shadow.origin.y = header.minY() - shadow.height();
                self->m_shadowView->setFrame(shadow);
                self->m_shadowView->setAlpha(0);
            }
            self->headerArrowView()->setTransform(attachment_list_detail::kCollapsedArrow);
        },
        [weak](bool) {
            DispatchQueue::main()->async([weak] {
                auto self = weak.lock();
                // A reveal started during this slide is using the same table and shadow again, so
                // they must stay.
                if (!self || self->m_revealed)
                    return;
                self->removeShadowView();
                self->removeAttachmentList();
                auto panel = self->view();
                auto* host = panel->superview();
                const double headerHeight = self->m_headerView->frame().height();
                const Rect frame = panel->frame();
                // If the panel was taken out of its host during the slide, its own bottom edge
                // serves instead.
                const double bottom = host ? host->bounds().height() : frame.maxY();
                panel->setFrame({ frame.minX(), bottom - headerHeight, frame.width(), headerHeight });
                // Set after the panel, whose resizing can shift the header through its mask.
                self->m_headerView->setFrame({ 0, 0, frame.width(), headerHeight });
                panel->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
            });
        });
}

void MPStorageItemAttachmentListController::didRotateFromInterfaceOrientation(InterfaceOrientation from)
{
    ViewController::didRotateFromInterfaceOrientation(from);
    using attachment_list_detail::isPortrait;
    const InterfaceOrientation now = ApplicationWindows::shared().statusBarOrientation();
    // Only a turn between portrait and landscape counts; upright to upside down leaves the panel's
    // height alone. A collapsed panel needs nothing beyond its resizing mask.
    if (!m_revealed || !((isPortrait(from) && platform::isLandscape(now)) || (platform::isLandscape(from) && isPortrait(now))))
        return;
    fitRevealedListToPanel();
}

void MPStorageItemAttachmentListController::fitRevealedListToPanel()
{
    auto panel = view();
    auto header = headerView();
    auto list = m_tableController && m_tableController->isViewLoaded() ? m_tableController->view() : nullptr;
    const double headerHeight = header->frame().height();
    auto weak = weakSelf();
    // The header keeps its distance from the panel's bottom through its mask, so a lower panel can
    // push it past the top. With a header of 40 over a list of 860, a panel shrinking from 1000 to
    // 750 takes the header from y 100 to -150.
    if (header->frame().minY() < 0) {
        // The panel got lower than the list: the header goes to the top and
        // the list fills the panel below it; no shadow until the next reveal.
        removeShadowView();
        const Rect bounds = panel->bounds();
        // This block captures locals by reference, so it has to run before animate returns. The
        // completion below runs later and therefore holds only the weak pointer.
        View::animate(kSlideDuration, [&] {
            header->setFrame({ header->frame().minX(), 0, header->frame().width(), headerHeight });
            if (list)
                list->setFrame({ list->frame().minX(), headerHeight, list->frame().width(), bounds.height() - headerHeight });
        });
    } else if (list && m_tableController) {
        const double listHeight = list->frame().height();
        const double content = m_tableController->contentHeight();
        // Grows only when rows are hidden and header plus list are still under maxHeight. For 900,
        // a header of 40 and a list of 710, `fitted` is 860 and the growth 150; with content of
        // 800 it stops at 800 and needs no bounce.
        if (listHeight < content && m_maxHeight > headerHeight + listHeight) {
            // Room again: the list grows back up towards maxHeight.
            double fitted = m_maxHeight - headerHeight;
            if (content < fitted) {
                fitted = content;
                m_tableController->setBounces(false);
            }
            const double growth = fitted - listHeight;
            View::animate(
                kSlideDuration,
                [&] {
                    const Rect frame = list->frame();
                    list->setFrame({ frame.minX(), frame.minY() - growth, frame.width(), fitted });
                    Rect top = header->frame();
                    top.origin.y -= growth;
                    header->setFrame(top);
                },
                [weak](bool) {
                    DispatchQueue::main()->async([weak] {
                        auto self = weak.lock();
                        if (!self || !self->m_revealed)
                            return;
                        // An earlier turn may have dropped the shadow. A new one starts
                        // transparent and has no slide to fade it in, so its alpha is set here; an
                        // existing one only moves to the header's new top.
                        if (!self->isShadowInstalled()) {
                            self->installShadowView();
                            self->m_shadowView->setAlpha(1);
                        } else {
                            const double height = self->m_shadowView->frame().height();
                            self->m_shadowView->setFrame({ 0, self->m_headerView->frame().minY() - height, self->view()->bounds().width(), height });
                        }
                    });
                });
        }
    }
    // The header's frame already holds its new value here. With the header at the top this area
    // has no height, and only the header is left to hide the list.
    if (m_translucentTapView)
        m_translucentTapView->setFrame({ 0, 0, panel->bounds().width(), header->frame().minY() });
}
