/*
 * Shows a model and reads cells and headers straight from it, so lookups and copies match what it
 * holds now. On a click, the release stores the keys, the base class raises clicked, and its
 * handler stores the row before OnClick runs. Before SetModel the counts are 0 and the lookups
 * empty.
 */
#include "toolkit/string_grid.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include "toolkit/dispatch.h"

TStringGrid::TStringGrid(QWidget* parent) : TWidgetControl<QTableView>(parent) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  verticalHeader()->setVisible(false);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
    FRow = index.row();
    Dispatch([this] {
      if (OnClick) OnClick(this);
    });
  });
}

void TStringGrid::SetModel(QAbstractItemModel* model) {
  // Comes first so that the view's own slots are connected ahead of those below and it knows the
  // new rows before it scrolls to them.
  setModel(model);
  const auto fit = [this] { resizeColumnsToContents(); };
  connect(model, &QAbstractItemModel::modelReset, this, fit);
  connect(model, &QAbstractItemModel::dataChanged, this, fit);
  connect(model, &QAbstractItemModel::rowsInserted, this, [this] {
    resizeColumnsToContents();
    // Goes to the last row, wherever the new rows were inserted.
    scrollToBottom();
  });
  fit();
}

int TStringGrid::RowCount() const { return model() != nullptr ? model()->rowCount() : 0; }

int TStringGrid::ColumnCount() const { return model() != nullptr ? model()->columnCount() : 0; }

QString TStringGrid::Cell(int row, int column) const {
  if (model() == nullptr) return {};
  return model()->data(model()->index(row, column)).toString();
}

QString TStringGrid::Header(int column) const {
  if (model() == nullptr) return {};
  return model()->headerData(column, Qt::Horizontal).toString();
}

QRect TStringGrid::CellRect(int row, int column) const {
  if (model() == nullptr) return {};
  return visualRect(model()->index(row, column));
}

QString TStringGrid::TabSeparated() const {
  QStringList lines;
  QStringList header;
  for (int column = 0; column < ColumnCount(); ++column) header << Header(column);
  lines << header.join('\t');
  for (int row = 0; row < RowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < ColumnCount(); ++column) cells << Cell(row, column);
    lines << cells.join('\t');
  }
  // The header line is there even without rows: 3 rows give 4 lines, and no model gives a lone
  // '\n'.
  return lines.join('\n') + '\n';
}

void TStringGrid::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    // Returns without calling the base class, which would copy just the current cell.
    QApplication::clipboard()->setText(TabSeparated());
    return;
  }
  QTableView::keyPressEvent(event);
}

// The view raises `clicked` from its release: the keys are known by then.
void TStringGrid::mouseReleaseEvent(QMouseEvent* event) {
  // Stored after the base call, the keys would still be those of the previous click when OnClick
  // asks for them.
  FModifiers = event->modifiers();
  QTableView::mouseReleaseEvent(event);
}
