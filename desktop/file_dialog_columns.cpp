#include "desktop/file_dialog_columns.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QLocale>
#include <QSplitter>
#include <QTreeView>

namespace desktop {
namespace {

// QFileSystemModel's columns.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

// The file model formats sizes and dates with QLocale::system(), which the
// program cannot set; these are written again in the default locale.
class DefaultLocaleColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || files == nullptr ||
        (index.column() != kSizeColumn && index.column() != kDateColumn))
      return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == kSizeColumn) {
      // A folder has no size of its own; the model leaves the cell empty.
      if (files->isDir(source)) return QIdentityProxyModel::data(index, role);
      return QLocale().formattedDataSize(files->size(source));
    }
    const QDateTime modified = files->lastModified(source);
    if (!modified.isValid()) return QIdentityProxyModel::data(index, role);
    return QLocale().toString(modified, QLocale::ShortFormat);
  }
};

}  // namespace

void FitFileDialog(QFileDialog& dialog) {
  dialog.setProxyModel(new DefaultLocaleColumns(&dialog));
  if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    // Each grows with the texts of the folder shown, as the files' details
    // come in.
    QHeaderView* header = details->header();
    for (int column : {kSizeColumn, kTypeColumn, kDateColumn})
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
  auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
  auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
  if (places != nullptr && splitter != nullptr && splitter->count() == 2) {
    const int needed = places->sizeHintForColumn(0) + 2 * places->frameWidth();
    QList<int> sizes = splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (needed > sizes.value(0) && total > needed) splitter->setSizes({needed, total - needed});
  }
}

}  // namespace desktop
