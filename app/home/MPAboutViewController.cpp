#include "app/home/MPAboutViewController.h"

#include <algorithm>

#include "app/analytics/MPGANEnvironment.h"
#include "core/system/NSBundle+GBInfoDictionaryExtension.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "ui/UIColor+KELColors.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPAboutViewController);

namespace about_screen_detail {

inline constexpr const char* kScreenName = "/app-settings/about";

// Every idiom other than Phone counts as a tablet here, and so gets the larger fonts and the
// tablet layout.
bool isTablet()
{
    return platform::Device::currentDevice()->userInterfaceIdiom() != platform::UserInterfaceIdiom::Phone;
}

std::string text(const char* key)
{
    return platform::Bundle::mainBundle()->localizedString(key, "");
}

// Without a builder for the screen the system font steps in; it keeps the size but ignores the
// light flag.
platform::Font font(const platform::ViewController& screen, bool light, double tablet, double phone)
{
    double size = isTablet() ? tablet : phone;
    auto builder = UIViewController_UIAdditions::UIBuilder(screen);
    if (!builder)
        return platform::Font::systemFont(size);
    return light ? builder->lightCustomFontWithSize(size) : builder->regularCustomFontWithSize(size);
}

} // namespace about_screen_detail

// Breaks the line before the first "VQ": in "(c) VQ" it is found at 4, which gives "(c) " and "VQ"
// on two lines. When it is absent, find returns npos, min brings that down to the length, and the
// whole text is followed by an empty second line. Without min, substr would throw for such a text.
std::string MPAboutCopyrightText(const std::string& copyright)
{
    auto maker = std::min(copyright.find("VQ"), copyright.size());
    return copyright.substr(0, maker) + "\n" + copyright.substr(maker);
}

MPAboutViewController::~MPAboutViewController()
{
    if (m_linkButton)
        m_linkButton->setDelegate({});
}

void MPAboutViewController::loadView()
{
    using platform::LayoutAttribute;
    using platform::LayoutRelation;
    using platform::LayoutConstraint;
    auto root = platform::makeView<platform::View>(platform::Screen::main().bounds());
    root->setBackgroundColor(platform::Color::whiteColor());
    applicationImageView = platform::makeView<platform::ImageView>();
    applicationNameLabel = platform::makeView<platform::Label>();
    applicationVersionLabel = platform::makeView<platform::Label>();
    copyrightLabel = platform::makeView<platform::Label>();
    privacyHolder = platform::makeView<platform::View>();
    std::vector<platform::LayoutConstraintRef> common;
    std::shared_ptr<platform::View> above;
    // Stacks the views from top to bottom in list order, 12 points apart and centred. above is
    // null for the first view, the icon, whose top is set separately below. The width limit leaves
    // at least 20 points on each side: on a root 375 wide a label gets at most 335. The icon is
    // left out of that limit.
    for (const auto& view : std::initializer_list<std::shared_ptr<platform::View>> {
             applicationImageView, applicationNameLabel, applicationVersionLabel, copyrightLabel, privacyHolder }) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
        common.push_back(LayoutConstraint::make(view, LayoutAttribute::CenterX, LayoutRelation::Equal, root, LayoutAttribute::CenterX));
        if (view != applicationImageView)
            common.push_back(LayoutConstraint::make(view, LayoutAttribute::Width, LayoutRelation::LessThanOrEqual, root, LayoutAttribute::Width, 1, -40));
        if (above)
            common.push_back(LayoutConstraint::make(view, LayoutAttribute::Top, LayoutRelation::Equal, above, LayoutAttribute::Bottom, 1, 12));
        above = view;
    }
    for (const auto& label : { applicationNameLabel, applicationVersionLabel, copyrightLabel }) {
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setNumberOfLines(0);
    }
    // Priority 750 is below required, so while the tablet's top of 180 is also active this one
    // gives way without a conflict. Once viewDidLoad removes the tablet's on a phone, the icon
    // moves up to 100.
    auto phoneTop = LayoutConstraint::make(applicationImageView, LayoutAttribute::Top, LayoutRelation::Equal, root, LayoutAttribute::Top, 1, 100);
    phoneTop->setPriority(750);
    common.push_back(phoneTop);
    common.push_back(LayoutConstraint::make(privacyHolder, LayoutAttribute::Height, LayoutRelation::Equal, 24));
    LayoutConstraint::activate(common);
    // The tablet's groups: the content lower on the larger screen, and a larger icon.
    ipadLayuotConstraints = { LayoutConstraint::make(applicationImageView, LayoutAttribute::Top, LayoutRelation::Equal, root, LayoutAttribute::Top, 1, 180) };
    ipadApplicationImageViewConstraints = { LayoutConstraint::make(applicationImageView, LayoutAttribute::Width, LayoutRelation::Equal, 120),
        LayoutConstraint::make(applicationImageView, LayoutAttribute::Height, LayoutRelation::Equal, 120) };
    // Each constraint is added to a particular view, the top to the root and the sizes to the
    // icon; viewDidLoad has to remove them from those same views.
    for (const auto& constraint : ipadLayuotConstraints)
        root->addConstraint(constraint);
    for (const auto& constraint : ipadApplicationImageViewConstraints)
        applicationImageView->addConstraint(constraint);
    setView(root);
}

void MPAboutViewController::viewDidLoad()
{
    using namespace about_screen_detail;
    ViewController::viewDidLoad();
    setTitle(text("cAbout"));
    UIViewController_UIAdditions::setupCloseButtonItem(*this);
    auto bundle = platform::Bundle::mainBundle();
    applicationImageView->setImage(platform::Image::named("AboutIcon"));
    applicationNameLabel->setText(NSBundle_GBInfoDictionaryExtension::gb_bundleNameString(*bundle).value_or(""));
    applicationNameLabel->setFont(font(*this, true, 30, 20));
    applicationVersionLabel->setText(text("cVersion") + " " + NSBundle_GBInfoDictionaryExtension::gb_shortVersion(*bundle).value_or(""));
    applicationVersionLabel->setFont(font(*this, false, 14, 12));
    applicationVersionLabel->setTextColor(UIColor_KELColors::labelGrayColor());
    copyrightLabel->setText(MPAboutCopyrightText(NSBundle_GBInfoDictionaryExtension::gb_copyright(*bundle).value_or("")));
    copyrightLabel->setFont(font(*this, false, 13, 11));
    copyrightLabel->setTextColor(UIColor_KELColors::labelGrayColor());

    const auto& link = linkButton();
    // The link joins the holder before the pins are activated, because constraints between two
    // views need a common ancestor. Pinned on all four edges, it takes the holder's height of 24.
    privacyHolder->addSubview(link);
    std::vector<platform::LayoutConstraintRef> pins;
    for (auto edge : { platform::LayoutAttribute::Top, platform::LayoutAttribute::Bottom, platform::LayoutAttribute::Leading, platform::LayoutAttribute::Trailing })
        pins.push_back(platform::LayoutConstraint::make(link, edge, platform::LayoutRelation::Equal, privacyHolder, edge));
    platform::LayoutConstraint::activate(pins);

    if (isTablet())
        return;
    // From here on only phones are concerned. Without the tablet's constraints the top of 100
    // applies and the icon falls back to the size of its image; the close button gives way to a
    // back button.
    for (const auto& constraint : ipadLayuotConstraints)
        view()->removeConstraint(constraint);
    for (const auto& constraint : ipadApplicationImageViewConstraints)
        applicationImageView->removeConstraint(constraint);
    navigationItem().setRightBarButtonItem(nullptr);
    UIViewController_UIAdditions::setupBackButtonItem(*this);
}

void MPAboutViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    navigationItem().setHidesBackButton(true, false);
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(false, false);
    // The back button needs the navigation stack, which may take the
    // screen only after its view loaded.
    if (!about_screen_detail::isTablet())
        UIViewController_UIAdditions::setupBackButtonItem(*this);
    linkButton()->setNeedsLayout();
    MPGANEnvironment::environment().trackScreenView(std::string(about_screen_detail::kScreenName));
}

// The screen sets itself as delegate through shared_from_this, so it must already be owned by a
// shared pointer; a call from the constructor would fail. The address is dereferenced without a
// check, so the constant has to parse as a URL.
const std::shared_ptr<MPLinkLabel>& MPAboutViewController::linkButton()
{
    if (!m_linkButton) {
        m_linkButton = MPLinkLabel::linkWithText(about_screen_detail::text("cVQOnlinePrivacyStatement"),
            *platform::URL::parse(kMPOnlinePrivacyStatementAddress));
        m_linkButton->setDelegate(std::static_pointer_cast<MPAboutViewController>(shared_from_this()));
        m_linkButton->setTextAlignment(platform::TextAlignment::Center);
        m_linkButton->setFont(about_screen_detail::font(*this, false, 13, 11));
        m_linkButton->setLinkColor(UIColor_KELColors::controlBlueColorForState(0));
        m_linkButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    return m_linkButton;
}

// Without a shared application a tap does nothing, and the result of opening the address is
// dropped on purpose.
void MPAboutViewController::linkLabel(MPLinkLabel&, const platform::URL& url)
{
    if (auto application = platform::Application::sharedApplication())
        (void)application->openURL(url.absoluteString());
}
