// The loader's view over Memo1 and a file dialog. The listing is kept in a
// string list while the file is read and handed to Memo1 once at the end:
// a 32 KB file lists some 4000 bytes one by one, and redrawing the memo
// after each of them would take seconds.
#pragma once

#include <QStringList>
#include <functional>

#include "isp/hex_loader.h"

class QPlainTextEdit;
class QWidget;

namespace shell {

class QtHexLoaderView : public isp::HexLoaderView {
 public:
  // Starts from the lines Memo1 shows now. `beforeMessage` runs just before
  // the box of a refused file opens, so that the window can show the failure
  // beside it already.
  QtHexLoaderView(QPlainTextEdit* memo, QWidget* dialogParent, QString messageTitle,
                  std::function<void()> beforeMessage = {});

  std::optional<std::string> runOpenDialog(const std::string& initialName) override;
  void clearListing() override;
  void appendListingLine(const std::string& line) override;
  int listingLineCount() const override;
  std::string listingLine(int k) const override;
  void replaceListingLine(int k, const std::string& line) override;
  void showMessage(const std::string& text) override;

  // Puts the listing into Memo1 when the load changed it.
  void flush();

 private:
  QPlainTextEdit* memo_;
  QWidget* dialogParent_;
  QString messageTitle_;
  std::function<void()> beforeMessage_;
  QStringList lines_;
  bool changed_ = false;
};

}  // namespace shell
