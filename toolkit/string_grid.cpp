#include "toolkit/string_grid.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>

#include "toolkit/dispatch.h"

TStringGrid::TStringGrid(QWidget* parent) : TWidgetControl<QTableWidget>(parent) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  verticalHeader()->setVisible(false);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  connect(this, &QTableWidget::cellClicked, this, [this](int row, int) {
    FRow = row;
    Dispatch([this] {
      if (OnClick) OnClick(this);
    });
  });
}

void TStringGrid::SetHeaders(const QStringList& headers) {
  setColumnCount(static_cast<int>(headers.size()));
  setHorizontalHeaderLabels(headers);
}

void TStringGrid::AddRow(const QStringList& cells) {
  const int row = rowCount();
  insertRow(row);
  for (int column = 0; column < cells.size() && column < columnCount(); ++column) {
    setItem(row, column, new QTableWidgetItem(cells[column]));
  }
  resizeColumnsToContents();
  scrollToBottom();
}

void TStringGrid::RemoveFirstRow() {
  if (rowCount() > 0) removeRow(0);
}

QString TStringGrid::Cell(int row, int column) const {
  const QTableWidgetItem* cell = item(row, column);
  return cell != nullptr ? cell->text() : QString();
}

QString TStringGrid::TabSeparated() const {
  QStringList lines;
  QStringList header;
  for (int column = 0; column < columnCount(); ++column) header << horizontalHeaderItem(column)->text();
  lines << header.join('\t');
  for (int row = 0; row < rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < columnCount(); ++column) cells << Cell(row, column);
    lines << cells.join('\t');
  }
  return lines.join('\n') + '\n';
}

void TStringGrid::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    QApplication::clipboard()->setText(TabSeparated());
    return;
  }
  QTableWidget::keyPressEvent(event);
}
