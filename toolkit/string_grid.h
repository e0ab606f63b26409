#pragma once

#include <QStringList>
#include <QTableWidget>

#include "toolkit/controls.h"

// A read-only grid of texts with a header line: rows are added whole and picked whole; a click
// on a row raises OnClick with Row() that row (0 for the first). Ctrl+C copies the header and
// every row, tab-separated, one LF-ended line each.
class TStringGrid : public TWidgetControl<QTableWidget> {
  Q_OBJECT

 public:
  explicit TStringGrid(QWidget* parent);

  void SetHeaders(const QStringList& headers);
  void AddRow(const QStringList& cells);
  void RemoveFirstRow();
  int RowCount() const { return rowCount(); }
  QString Cell(int row, int column) const;
  int Row() const { return FRow; }
  // The header and every row as a spreadsheet pastes them.
  QString TabSeparated() const;

  TNotifyEvent OnClick;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int FRow = -1;
};
