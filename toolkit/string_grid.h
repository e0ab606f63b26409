#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <QTableView>

#include "toolkit/controls.h"

// A read-only grid of texts with a header line, showing a model that owns the rows (one value
// a row, no second copy in cells); rows are picked whole, and a click on a row raises OnClick
// with Row() that row (0 for the first). Ctrl+C copies the header and every row,
// tab-separated, one LF-ended line each.
class TStringGrid : public TWidgetControl<QTableView> {
  Q_OBJECT

 public:
  explicit TStringGrid(QWidget* parent);

  // The model shown; the grid does not own it. Columns are sized to their texts at every
  // change of the rows, and a new row is scrolled into view.
  void SetModel(QAbstractItemModel* model);
  int RowCount() const;
  int ColumnCount() const;
  QString Cell(int row, int column) const;
  QString Header(int column) const;
  // The rectangle of a cell in the viewport's coordinates, for a pointer to click.
  QRect CellRect(int row, int column) const;
  int Row() const { return FRow; }
  // The keys held at the last click (Ctrl picks a row for something other than a plain click).
  Qt::KeyboardModifiers ClickModifiers() const { return FModifiers; }
  // The header and every row as a spreadsheet pastes them.
  QString TabSeparated() const;

  TNotifyEvent OnClick;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int FRow = -1;
  Qt::KeyboardModifiers FModifiers;
};
