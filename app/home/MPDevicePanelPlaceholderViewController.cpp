/*
 * Shows a device's name and model on a two-line panel, or a localized line when there is no
 * device. The last device is remembered, so updates may come before or after the view is loaded:
 * loadView builds the panel, keeps its two labels and then applies the remembered device.
 */
#include "app/home/MPDevicePanelPlaceholderViewController.h"

#include "devices/MPDevice.h"
#include "platform/foundation/Bundle.h"

PLATFORM_DEFINE_CLASS(MPDevicePanelPlaceholderViewController);

namespace device_panel_placeholder_detail {

// Two centred lines, one above the middle and one below.
class PanelView final : public platform::View {
public:
    std::shared_ptr<platform::Label> name = platform::makeView<platform::Label>();
    std::shared_ptr<platform::Label> model = platform::makeView<platform::Label>();
    PanelView()
    {
        setBackgroundColor(platform::Color::white(0.96));
        name->setFont(platform::Font::systemFont(22));
        name->setTextAlignment(platform::TextAlignment::Center);
        addSubview(name);
        model->setFont(platform::Font::systemFont(15));
        model->setTextColor(platform::Color::darkGray());
        model->setTextAlignment(platform::TextAlignment::Center);
        addSubview(model);
    }
    void layoutSubviews() override
    {
        View::layoutSubviews();
        auto area = bounds();
        // In an area 200 high the middle is 100: the name covers 70 to 100 and the model 104 to
        // 126, which leaves a gap of 4. Both lines are inset by 10 on each side.
        double middle = area.height() / 2;
        name->setFrame({ 10, middle - 30, area.width() - 20, 30 });
        model->setFrame({ 10, middle + 4, area.width() - 20, 22 });
    }
};

} // namespace device_panel_placeholder_detail

void MPDevicePanelPlaceholderViewController::loadView()
{
    auto panel = platform::makeView<device_panel_placeholder_detail::PanelView>();
    m_nameLabel = panel->name;
    m_modelLabel = panel->model;
    setView(panel);
    updateWithDevice(m_device);
}

void MPDevicePanelPlaceholderViewController::updateWithDevice(const std::shared_ptr<MPDevice>& device)
{
    m_device = device;
    // Before loadView there are no labels; the device is already stored and loadView shows it
    // later.
    if (!m_nameLabel)
        return;
    if (!device) {
        m_nameLabel->setText(platform::Bundle::mainBundle()->localizedString("cNoPrinterSelected", ""));
        // Cleared so that the model of the device shown before does not stay under the message.
        m_modelLabel->setText("");
        return;
    }
    m_nameLabel->setText(device->name().value_or(""));
    m_modelLabel->setText(device->modelName().value_or(""));
}
