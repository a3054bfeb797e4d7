/*
 * Lists the pictures of one folder in a table and reports the user's choice to a delegate. The
 * picker is a navigation controller whose root is a list screen; when that screen's view loads, it
 * asks the picker for the sorted paths and keeps them as its rows. A chosen row leads to pick()
 * and the Cancel button to cancel(); both end in a delegate call and leave closing the picker to
 * the delegate. The folder comes from a mutex-guarded override, else from the environment.
 */
#include "platform/ui/ImagePickerController.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/foundation/Environment.h"
#include "platform/media/Camera.h"
#include "platform/ui/TableView.h"

namespace platform {

PLATFORM_DEFINE_CLASS(ImagePickerController);

namespace {

// Set by tests on the main thread while enumerations on worker threads read it.
std::mutex& folderOverrideMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& folderOverride()
{
    // Touch this only with folderOverrideMutex() held; an empty string means no override.
    static std::string folder;
    return folder;
}

bool isPicture(const std::filesystem::path& p)
{
    // Only the name is tested, in lower case, so "A.JPG" passes; whether the file really decodes
    // shows up later in pick().
    std::string ext = p.extension().string();
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // above 127 would become with a signed char.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif";
}

// The list of pictures, one row each.
class PictureList : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    // The picker is still under construction here, as the list is an argument to its base
    // constructor, so the pointer is only stored.
    explicit PictureList(ImagePickerController* picker) : m_picker(picker) { setTitle("Photos"); }
    std::vector<std::string> paths;

    void loadView() override
    {
        m_table = makeView<TableView>(Screen::main().bounds(), TableViewStyle::Plain);
        setView(m_table);
    }
    void viewDidLoad() override
    {
        // Read once per load: row counts, cells and selection all index this one snapshot, so they
        // agree even if the folder changes meanwhile.
        paths = m_picker->picturePaths();
        auto self = std::static_pointer_cast<PictureList>(selfRef());
        m_table->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
        m_table->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
        m_table->setRowHeight(60);
    }
    int numberOfRows(TableView&, int) override { return static_cast<int>(paths.size()); }
    TableViewCellRef cellForRow(TableView& table, const IndexPath& p) override
    {
        auto cell = table.dequeueReusableCell("Picture");
        if (!cell)
            cell = makeView<TableViewCell>(TableViewCellStyle::Default, "Picture");
        cell->textLabel().setText(std::filesystem::path(paths[p.row]).filename().string());
        return cell;
    }
    void didSelectRow(TableView&, const IndexPath& p) override { m_picker->pick(paths[p.row]); }

private:
    ImagePickerController* m_picker;
    std::shared_ptr<TableView> m_table;
};

} // namespace

ImagePickerController::ImagePickerController() : NavigationController(std::make_shared<PictureList>(this)) { }

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type)
{
    return type != ImagePickerSourceType::Camera || CameraDevice::backCamera() != nullptr;
}

void ImagePickerController::setPhotoLibraryFolderForTesting(const std::string& folder)
{
    std::lock_guard lock(folderOverrideMutex());
    folderOverride() = folder;
}

std::string ImagePickerController::photoLibraryFolder()
{
    {
        // The string is returned by value, so it is copied before the lock is released.
        std::lock_guard lock(folderOverrideMutex());
        if (!folderOverride().empty())
            return folderOverride();
    }
    if (auto xdg = environment::firstNonEmpty({ "XDG_PICTURES_DIR" }))
        return *xdg;
    return environment::value("HOME").value_or(".") + "/Pictures";
}

std::vector<std::string> ImagePickerController::picturePaths() const
{
    std::vector<std::string> out;
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable folder from throwing; the list is then
    // empty. Subfolders are not entered.
    for (auto it = std::filesystem::directory_iterator(photoLibraryFolder(), ec); !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec) && isPicture(it->path()))
            out.push_back(it->path().string());
    // Directory order is unspecified. This sorts by bytes, so "B.png" comes before "a.png".
    std::sort(out.begin(), out.end());
    return out;
}

void ImagePickerController::viewDidLoad()
{
    NavigationController::viewDidLoad();
    // The picker holds the button through its first screen, so a strong capture would be a cycle
    // that keeps both alive.
    std::weak_ptr<ViewController> weak = selfRef();
    viewControllers().front()->navigationItem().setRightBarButtonItem(
        std::make_shared<BarButtonItem>(BarButtonSystemItem::Cancel, [weak](BarButtonItem&) {
            if (auto self = std::static_pointer_cast<ImagePickerController>(weak.lock()))
                self->cancel();
        }));
}

void ImagePickerController::pick(const std::string& path)
{
    // The delegate may dismiss the picker and drop its last reference during the call; this keeps
    // the object alive until the method returns.
    auto keep = selfRef();
    auto image = Image::fromFile(path);
    auto d = pickerDelegate();
    if (!d)
        return;
    // A file that is no picture after all counts as a cancellation.
    if (image)
        d->didFinishPicking(*this, image, path);
    else
        d->didCancel(*this);
}

void ImagePickerController::cancel()
{
    auto keep = selfRef();
    if (auto d = pickerDelegate())
        d->didCancel(*this);
}

} // namespace platform
