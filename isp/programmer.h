// Programmer: everything the programming commands keep from one command to
// the next, once per program. The program's main creates it over the FTDI
// driver it chose, the window's CommandUi and the real clock; tests create
// theirs over a virtual board or a scripted chip and a stepped clock.
#pragma once

#include "ftdi/ftdi_driver.h"
#include "isp/command_ui.h"
#include "isp/d2xx_unit.h"
#include "isp/flash_image.h"
#include "isp/isp_link.h"
#include "isp/waits.h"

namespace isp {

class Programmer {
 public:
  Programmer(ftdi::FtdiDriver& driver, CommandUi& ui, Waits& waits)
      : ui_(ui), waits_(waits), unit_(driver, ui), link_(unit_) {}
  Programmer(const Programmer&) = delete;
  Programmer& operator=(const Programmer&) = delete;

  CommandUi& ui() { return ui_; }
  Waits& waits() { return waits_; }
  D2xxUnit& unit() { return unit_; }
  IspLink& link() { return link_; }
  FlashImage& image() { return image_; }
  const FlashImage& image() const { return image_; }

 private:
  CommandUi& ui_;
  Waits& waits_;
  D2xxUnit unit_;
  IspLink link_;
  FlashImage image_;
};

}  // namespace isp
