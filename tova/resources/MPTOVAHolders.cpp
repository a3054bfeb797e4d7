// The data-model realisations of the device model's information holders
// register themselves from their own files in this library, e.g.
//
//   namespace tova_basic_device_info_detail {
//   const bool kRegistered = MPBasicDeviceInfo::registerRealisation(
//       [](const std::shared_ptr<MPDevice>& device) { return MPTOVABasicDeviceInfo::create(device); });
//   }
//
// This file only keeps the library whole until the first realisation lands.
namespace tova_holders_detail {
[[maybe_unused]] constexpr int kLibraryVersion = 1;
}
