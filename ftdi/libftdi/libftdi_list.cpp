#include "ftdi/libftdi/libftdi_list.h"

#include <ftdi.h>

namespace ftdi {

ChipListing ListLibftdiChips() {
  ChipListing listing;
  ftdi_context* context = ftdi_new();
  if (context == nullptr) {
    listing.problem = "USB lässt sich nicht durchsuchen (libusb startet nicht)";
    return listing;
  }
  ftdi_device_list* list = nullptr;
  // The FT232R alone, as the driver searches: a chip listed here is one
  // --device can open.
  const int found = ftdi_usb_find_all(context, &list, kFt232rVendor, kFt232rProduct);
  if (found < 0) {
    listing.problem =
        std::string("USB lässt sich nicht durchsuchen: ") + ftdi_get_error_string(context);
    ftdi_free(context);
    return listing;
  }
  listing.reached = true;
  for (ftdi_device_list* entry = list; entry != nullptr; entry = entry->next) {
    char manufacturer[128] = {};
    char description[128] = {};
    char serial[128] = {};
    AttachedChip chip;
    // Reading the strings opens the device briefly; without permission (no
    // udev rule) it is still listed, with what it could not tell.
    if (ftdi_usb_get_strings2(context, entry->dev, manufacturer, sizeof manufacturer, description,
                              sizeof description, serial, sizeof serial) == 0) {
      chip.manufacturer = manufacturer;
      chip.description = description;
      chip.serial = serial;
    } else {
      chip.description = std::string("(") + ftdi_get_error_string(context) + ")";
    }
    listing.chips.push_back(chip);
  }
  ftdi_list_free(&list);
  ftdi_free(context);
  return listing;
}

}  // namespace ftdi
