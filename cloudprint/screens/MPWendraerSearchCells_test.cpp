// The printer e-mail search rows: their heights on a phone and a tablet,
// the info row's spinner and message, and the links its message makes.

#include <gtest/gtest.h>

#include <cmath>

#include "cloudprint/screens/MPWendraerSearchCell.h"
#include "cloudprint/screens/MPWendraerSearchInfoCell.h"
#include "cloudprint/screens/MPWendraerSearchStepCell.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/testing/TemporaryContainer.h"

namespace wendraer_search_cells_test {

class WendraerSearchCells : public testing::Test {
protected:
    // The idiom is set on the shared device object, so it is cleared after each test, even a
    // failed one, to keep it from leaking into the next.
    void TearDown() override { platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt); }
    platform::testing::TemporaryContainer container;
};

TEST_F(WendraerSearchCells, FixedSizesPerIdiom)
{
    struct Case {
        platform::UserInterfaceIdiom idiom;
        double entryRow, fieldHeight, textInset, emptyInfoRow, emptyStepRow;
    };
    // The empty idle info row is its minimum plus 20.
    const Case cases[] = {
        { platform::UserInterfaceIdiom::Phone, 41, 31, 5, 24 + 20, 17 },
        { platform::UserInterfaceIdiom::Pad, 54, 44, 10, 44 + 20, 44 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.idiom));
        // The idiom has to be set before the cells are made, because the info cell already picks
        // its font size in its constructor.
        platform::Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
        auto entry = platform::makeView<MPWendraerSearchCell>();
        EXPECT_EQ(entry->calculateHeigthForWidth(100), c.entryRow);
        // Two very different widths give one height, which shows that the entry row ignores the
        // width.
        EXPECT_EQ(entry->calculateHeigthForWidth(900), c.entryRow);
        entry->setFrame({ 0, 0, 320, c.entryRow });
        // Setting the frame alone does not promise a layout; this runs layoutSubviews() so that
        // the field's frame can be read.
        entry->layoutIfNeeded();
        const platform::Rect field = entry->textField()->frame();
        EXPECT_EQ(field.origin.x, 6);
        EXPECT_EQ(field.origin.y, 6);
        EXPECT_EQ(field.size.height, c.fieldHeight);
        const platform::Rect text = entry->textField()->textRectForBounds({ 0, 0, 200, c.fieldHeight });
        // The qualified call goes past the override to the platform's rect, so the differences
        // below measure this field's inset alone, whatever margins the platform adds itself.
        const platform::Rect plain = entry->textField()->platform::TextField::textRectForBounds({ 0, 0, 200, c.fieldHeight });
        EXPECT_EQ(text.origin.x - plain.origin.x, c.textInset);
        EXPECT_EQ(plain.size.width - text.size.width, 2 * c.textInset);
        // While editing the text stands where it stood, a whole line of
        // the field's font high.
        const platform::Rect editing = entry->textField()->editingRectForBounds({ 0, 0, 200, c.fieldHeight });
        EXPECT_EQ(editing, text);
        // The line height may be a fraction, so it is rounded up: a rect even slightly lower would
        // cut the letters.
        EXPECT_GE(editing.size.height, std::ceil(entry->textField()->font().lineHeight()));
        EXPECT_EQ(entry->textField()->placeholder(), platform::localized("cVQWendraEmailAddress"));

        auto info = platform::makeView<MPWendraerSearchInfoCell>();
        EXPECT_EQ(info->calculateHeigthForWidth(320), c.emptyInfoRow);
        auto step = platform::makeView<MPWendraerSearchStepCell>();
        EXPECT_EQ(step->calculateHeigthForWidth(320), c.emptyStepRow);
        EXPECT_FALSE(step->isUserInteractionEnabled());
    }
}

TEST_F(WendraerSearchCells, LongTextsMakeTallerRows)
{
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
    const std::string longText(400, 'x');
    auto step = platform::makeView<MPWendraerSearchStepCell>();
    step->textLabel().setText("Type the address. " + std::string(300, 'w') + " end");
    // 17 is the empty phone row and 14 is the 7-point margin taken twice, so the text has to need
    // more than the minimum. The run of 300 letters has no space to break at and still has to fit
    // the width.
    EXPECT_GT(step->calculateHeigthForWidth(200), 17 + 14);
    // The frame uses the calculated height, as a table would, so the label's position is checked
    // in the row's real size.
    step->setFrame({ 0, 0, 200, step->calculateHeigthForWidth(200) });
    step->layoutIfNeeded();
    EXPECT_EQ(step->textLabel().frame().origin.x, 7);
    EXPECT_EQ(step->textLabel().frame().size.width, 200 - 14);
    EXPECT_GE(step->textLabel().frame().origin.y, 7);

    auto info = platform::makeView<MPWendraerSearchInfoCell>();
    info->showInfoMessage("No printer was found. " + std::string(300, 'w'));
    // 24 + 20 is the height of the empty row, so anything above it comes from the wrapped message.
    EXPECT_GT(info->calculateHeigthForWidth(200), 24 + 20);
}

TEST_F(WendraerSearchCells, TheInfoRowSwapsSpinnerAndMessage)
{
    auto info = platform::makeView<MPWendraerSearchInfoCell>();
    EXPECT_TRUE(info->activityView()->isHidden()) << "made idle";
    EXPECT_FALSE(info->infoTextLabel()->isHidden());
    // The waiting text is in place before any search starts.
    EXPECT_EQ(info->activityView()->textLabel().text(), platform::localized("cSearchingPrinterEmailEllipsis"));
    info->stopActivity();
    EXPECT_TRUE(info->activityView()->isHidden()) << "stopping an idle row changes nothing";
    info->startActivity();
    EXPECT_FALSE(info->activityView()->isHidden());
    EXPECT_TRUE(info->infoTextLabel()->isHidden());
    EXPECT_TRUE(info->activityView()->indicator().isAnimating());
    // A second start must not toggle the row back to its message.
    info->startActivity();
    EXPECT_FALSE(info->activityView()->isHidden());
    // The checkmark does not end the activity: the activity view stays in place of the message
    // until stopActivity() is called.
    info->showCompletedCheckmark();
    EXPECT_FALSE(info->activityView()->completedCheckmark().isHidden());
    EXPECT_TRUE(info->activityView()->checkmarkImage()) << "the checkmark artwork";
    info->stopActivity();
    EXPECT_TRUE(info->activityView()->isHidden());
    EXPECT_FALSE(info->infoTextLabel()->isHidden());
}

TEST_F(WendraerSearchCells, WebAddressesInTheMessageBecomeLinksThatOpenOutside)
{
    auto info = platform::makeView<MPWendraerSearchInfoCell>();
    std::vector<std::string> opened;
    // The opener takes the links in place of the application, so the test opens nothing outside.
    info->setURLOpener([&](const platform::URL& url) { opened.push_back(url.absoluteString()); });
    const std::string message = "Find help at https://help.example.com/mail.";
    info->showInfoMessage(message);
    EXPECT_EQ(info->activityView()->textLabel().text(), message);
    auto label = info->linkLabel();
    ASSERT_EQ(label->links().size(), 1u);
    // The link's range is cut out of the message to show that the full stop ending the sentence is
    // not part of the address.
    EXPECT_EQ(message.substr(label->links()[0]->location, label->links()[0]->length), "https://help.example.com/mail");
    EXPECT_FALSE(label->underlinesLinks());

    info->showInfoMessage("Or www.example.com and http://b.example.org/");
    ASSERT_EQ(label->links().size(), 2u) << "the new message's links replace the old";
    EXPECT_EQ(label->links()[0]->url.absoluteString(), "http://www.example.com");

    // Calls the delegate method as a tap on the second link would; only that address may reach the
    // opener.
    info->linkLabel(*label, label->links()[1]->url);
    EXPECT_EQ(opened, (std::vector<std::string> { "http://b.example.org/" }));
}

} // namespace wendraer_search_cells_test
