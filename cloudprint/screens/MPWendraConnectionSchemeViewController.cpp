/*
 * Builds a static landscape screen in code: a title at the top, a row of five pictures in the
 * middle and a description at the bottom. loadView() creates the views and their constraints and
 * hands over the root view; viewDidLoad() then fills in the localized texts, so it relies on the
 * labels made there.
 */
#include "cloudprint/screens/MPWendraConnectionSchemeViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"
#include "ui/MPCellTheme.h"

PLATFORM_DEFINE_CLASS(MPWendraConnectionSchemeViewController);

namespace wendra_connection_scheme_detail {

constexpr double kTitleFontSize = 24, kDescriptionFontSize = 17;

// Makes one picture of the row. Center mode draws the image at its own size, so the widths and
// heights set by the constraints do not stretch it.
std::shared_ptr<platform::ImageView> picture(const char* name)
{
    auto view = platform::makeView<platform::ImageView>();
    view->setImage(platform::Image::named(name));
    view->setContentMode(platform::ContentMode::Center);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return view;
}

} // namespace wendra_connection_scheme_detail

void MPWendraConnectionSchemeViewController::loadView()
{
    namespace detail = wendra_connection_scheme_detail;
    auto root = platform::makeView<platform::View>();
    root->setBackgroundColor(platform::Color::whiteColor());
    m_titleLabel = platform::makeView<platform::Label>();
    m_titleLabel->setFont(MPCellTheme::regularCustomFontWithSize(detail::kTitleFontSize));
    m_titleLabel->setTextAlignment(platform::TextAlignment::Center);
    m_descriptionLabel = platform::makeView<platform::Label>();
    m_descriptionLabel->setFont(MPCellTheme::lightCustomFontWithSize(detail::kDescriptionFontSize));
    m_descriptionLabel->setTextAlignment(platform::TextAlignment::Center);
    // Zero means no limit on lines, so a long translation wraps instead of being cut off.
    m_descriptionLabel->setNumberOfLines(0);
    // The scheme: the phone reaching the printer, the link confirmed.
    auto phone = detail::picture("ShemeB_Phone");
    auto lineIn = detail::picture("ShemeB_Line_Small_Solid");
    auto check = detail::picture("SchemeBig_indicator_Check");
    auto lineOut = detail::picture("ShemeB_Line_Small_Solid");
    auto printer = detail::picture("ShemeB_Printer");
    // The pictures had this switched off in picture(); the labels need it too, or their automatic
    // constraints would clash with those below.
    for (const platform::ViewRef& view : std::initializer_list<platform::ViewRef> { m_titleLabel, m_descriptionLabel })
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The views must be in the root before the constraints are added, since a constraint needs its
    // views in one hierarchy.
    for (const platform::ViewRef& view :
        std::initializer_list<platform::ViewRef> { m_titleLabel, m_descriptionLabel, phone, lineIn, check, lineOut, printer })
        root->addSubview(view);
    // The keys are the names used in the format strings below, so renaming one means changing
    // both.
    const std::map<std::string, platform::ViewRef> views { { "title", m_titleLabel }, { "description", m_descriptionLabel },
        { "phone", phone }, { "lineIn", lineIn }, { "check", check }, { "lineOut", lineOut }, { "printer", printer } };
    // The picture row is 80 + 8 + 96 + 8 + 36 + 8 + 96 + 8 + 88 = 428 points wide and is not tied
    // to the root's edges. Vertically the fixed parts and smallest gaps add up to 30 + 20 + 88 +
    // 20 + 30 = 188 points, to which the two labels add their heights.
    for (const char* format : { "H:|-20-[title]-20-|", "H:|-40-[description]-40-|",
             "H:[phone(80)]-8-[lineIn(96)]-8-[check(36)]-8-[lineOut(96)]-8-[printer(88)]",
             "V:|-30-[title]-(>=20)-[phone(88)]-(>=20)-[description]-30-|" })
        root->addConstraints(platform::LayoutConstraint::withVisualFormat(format, 0, {}, views));
    using platform::LayoutAttribute;
    using platform::LayoutConstraint;
    using platform::LayoutRelation;
    // Centring the check mark places the whole row: it reaches 192 + 18 = 210 points to the left
    // of the centre and 218 to the right.
    root->addConstraint(LayoutConstraint::make(check, LayoutAttribute::CenterX, LayoutRelation::Equal, root, LayoutAttribute::CenterX));
    root->addConstraint(LayoutConstraint::make(phone, LayoutAttribute::CenterY, LayoutRelation::Equal, root, LayoutAttribute::CenterY));
    // The other pictures take their height and vertical centre from the phone, so its 88 points in
    // the format above set the height of the row.
    for (const platform::ViewRef& view : std::initializer_list<platform::ViewRef> { lineIn, check, lineOut, printer }) {
        root->addConstraint(LayoutConstraint::make(view, LayoutAttribute::CenterY, LayoutRelation::Equal, phone, LayoutAttribute::CenterY));
        root->addConstraint(LayoutConstraint::make(view, LayoutAttribute::Height, LayoutRelation::Equal, phone, LayoutAttribute::Height));
    }
    setView(root);
}

void MPWendraConnectionSchemeViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    m_titleLabel->setText(platform::localized("cPrinterConnection"));
    m_descriptionLabel->setText(platform::localized("cThisPrinterCanNowBeUsed_Message"));
}

unsigned MPWendraConnectionSchemeViewController::supportedInterfaceOrientations() const
{
    return platform::OrientationMaskLandscape;
}
