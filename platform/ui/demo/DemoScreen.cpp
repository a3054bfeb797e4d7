/*
 * Builds a small printer browser: a grouped table inside a navigation controller, a detail screen
 * pushed for a tapped printer, and an alert opened from the navigation bar. The list controller is
 * its table's data source and delegate, so the table asks it for counts, titles and cells and
 * reports taps back to it. Loading order matters: loadView creates the table, then viewDidLoad
 * wires it up, builds the header and installs the Alert button. The two functions at the end are
 * the way in from outside: one makes the stack, the other fires the Alert button from code.
 */
#include "platform/ui/demo/DemoScreen.h"

#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"

namespace platform::demo {

namespace {

// Holds bare pointers, so copies are shallow; the text must outlive every copy, which string
// literals do.
struct Printer {
    const char* name;
    const char* status;
};

// The row count in numberOfRows and the "3 found" label are written out separately, so change them
// together with this table.
const Printer kPrinters[] = { { "Demo Printer 100", "Ready" }, { "Demo Printer 200", "Low on toner" }, { "Demo Printer 300", "Offline" } };

class PrinterDetailController : public ViewController {
public:
    explicit PrinterDetailController(const Printer& p) : m_printer(p) { setTitle(p.name); }
    void viewDidLoad() override
    {
        view()->setBackgroundColor(Color::groupTableViewBackground());
        auto label = makeView<Label>();
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Zero lifts the line limit, which the two-line text needs: the first printer reads "Demo
        // Printer 100", then "Ready" below it.
        label->setNumberOfLines(0);
        label->setTextAlignment(TextAlignment::Center);
        label->setText(std::string(m_printer.name) + "\n" + m_printer.status);
        view()->addSubview(label);
        std::map<std::string, ViewRef> views { { "label", label } };
        view()->addConstraints(LayoutConstraint::withVisualFormat("|-20-[label]-20-|", 0, {}, views));
        // Only the top is pinned; the height comes from the label's own text.
        view()->addConstraints(LayoutConstraint::withVisualFormat("V:|-40-[label]", 0, {}, views));
    }

private:
    Printer m_printer;
};

class PrintersController : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    PrintersController() { setTitle("Printers"); }

    void loadView() override
    {
        auto table = makeView<TableView>(Screen::main().bounds(), TableViewStyle::Grouped);
        table->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        // Kept with its concrete type because viewDidLoad needs table calls that a plain view
        // lacks.
        m_table = table;
        setView(table);
    }

    void viewDidLoad() override
    {
        auto self = std::static_pointer_cast<PrintersController>(selfRef());
        m_table->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
        m_table->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
        // makeHeader also sets m_status, so it has to run before the alert's Print action can
        // write to that label.
        m_table->setTableHeaderView(makeHeader());
        // The button's handler holds the controller weakly; a strong reference would form a cycle,
        // since the controller's navigation item holds the button.
        std::weak_ptr<PrintersController> weak = self;
        auto alert = std::make_shared<BarButtonItem>("Alert", BarButtonItemStyle::Plain, [weak](BarButtonItem&) {
            if (auto s = weak.lock())
                s->showAlert();
        });
        navigationItem().setRightBarButtonItem(alert);
    }

    void showAlert()
    {
        auto alert = AlertController::make("Print a test page?", "The printer prints one page to check its ink.", AlertControllerStyle::Alert);
        alert->addAction(AlertAction::make("Cancel", AlertActionStyle::Cancel));
        std::weak_ptr<ViewController> weak = selfRef();
        alert->addAction(AlertAction::make("Print", AlertActionStyle::Default, [weak](AlertAction&) {
            // Casting an expired, null pointer gives null again, so the test covers a controller
            // that has gone away.
            if (auto s = std::static_pointer_cast<PrintersController>(weak.lock()))
                s->m_status->setText("Test page sent");
        }));
        presentViewController(alert, true);
    }

    std::shared_ptr<View> makeHeader()
    {
        auto header = makeView<View>(Rect { 0, 0, 320, 84 });
        auto label = makeView<Label>();
        label->setText("Nearby printers");
        label->setFont(Font::boldSystemFont(17));
        auto status = makeView<Label>();
        status->setText("3 found");
        status->setFont(Font::systemFont(13));
        status->setTextColor(Color::fromRGB255(118, 118, 118));
        m_status = status;
        auto button = Button::withType(ButtonType::System);
        button->setTitle("Search Again", ControlStateNormal);
        // The views join the header before the constraints that relate them to it are added.
        for (auto& v : std::vector<ViewRef> { label, status, button }) {
            v->setTranslatesAutoresizingMaskIntoConstraints(false);
            header->addSubview(v);
        }
        std::map<std::string, ViewRef> views { { "label", label }, { "status", status }, { "button", button } };
        std::map<std::string, double> metrics { { "Hspacing", 15 } };
        // The baseline option also places the button vertically, as no vertical format names it.
        // In a 320-point header, the label and button share at most 320 - 15 - 15 - 8 = 282
        // points.
        header->addConstraints(LayoutConstraint::withVisualFormat("|-Hspacing-[label]-(>=8)-[button]-Hspacing-|", LayoutFormatAlignAllBaseline, metrics, views));
        header->addConstraints(LayoutConstraint::withVisualFormat("|-Hspacing-[status]", 0, metrics, views));
        header->addConstraints(LayoutConstraint::withVisualFormat("V:|-24-[label]-4-[status]", 0, metrics, views));
        return header;
    }

    int numberOfSections(TableView&) override { return 2; }
    int numberOfRows(TableView&, int section) override { return section == 0 ? 3 : 2; }
    std::optional<std::string> titleForHeader(TableView&, int section) override
    {
        return section == 0 ? "Printers" : "Settings";
    }
    std::optional<std::string> titleForFooter(TableView&, int section) override
    {
        if (section == 1)
            return std::string("Shared printers can be used by everyone on this Wi-Fi network.");
        return std::nullopt;
    }

    // Each section has its own reuse identifier, so a recycled printer cell never turns up as a
    // settings cell.
    TableViewCellRef cellForRow(TableView& table, const IndexPath& p) override
    {
        if (p.section == 0) {
            auto cell = table.dequeueReusableCell("Printer");
            if (!cell)
                cell = makeView<TableViewCell>(TableViewCellStyle::Value1, "Printer");
            cell->textLabel().setText(kPrinters[p.row].name);
            cell->detailTextLabel()->setText(kPrinters[p.row].status);
            cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
            return cell;
        }
        auto cell = table.dequeueReusableCell("Setting");
        if (!cell)
            cell = makeView<TableViewCell>(TableViewCellStyle::Default, "Setting");
        if (p.row == 0) {
            cell->textLabel().setText("Share printers");
            auto toggle = makeView<Switch>();
            toggle->setOn(true);
            cell->setAccessoryView(toggle);
            cell->setSelectionStyle(TableViewCellSelectionStyle::None);
            cell->setAccessoryType(TableViewCellAccessoryType::None);
        } else {
            cell->textLabel().setText("About");
            // Both settings rows draw from one reuse pool, so this branch must undo the switch and
            // selection style that the other one sets.
            cell->setAccessoryView(nullptr);
            cell->setSelectionStyle(TableViewCellSelectionStyle::Default);
            cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        }
        return cell;
    }

    void didSelectRow(TableView& table, const IndexPath& p) override
    {
        table.deselectRow(p, true);
        // Past this check p.row is a valid index into kPrinters, which holds for section 0 only.
        if (p.section != 0)
            return;
        if (auto* nav = navigationController())
            nav->pushViewController(std::make_shared<PrinterDetailController>(kPrinters[p.row]), true);
    }

private:
    std::shared_ptr<TableView> m_table;
    std::shared_ptr<Label> m_status;
};

} // namespace

// The controllers are made as shared pointers because the list controller takes shared and weak
// references to itself.
std::shared_ptr<NavigationController> makeDemoRootController()
{
    return std::make_shared<NavigationController>(std::make_shared<PrintersController>());
}

void showDemoAlert(NavigationController& root)
{
    // The front of the stack is the list controller even when a detail screen is on top. Its
    // button exists only after viewDidLoad has run, so an earlier call does nothing; the stack
    // must not be empty.
    auto item = root.viewControllers().front()->navigationItem().rightBarButtonItem();
    if (item)
        item->trigger();
}

} // namespace platform::demo
