// Rebuilding and painting a tree of 2,000 nodes (200 parents of 9 leaves,
// all expanded, the selection in the middle): the program's own tree view,
// which writes every visible node as markup and lays it out, beside a
// QTreeWidget filled with the same nodes and painted the same way, in the
// same run:
//   quilmere_bench --benchmark_filter='TreeOf2000'
#include <benchmark/benchmark.h>

#include <QImage>
#include <QTreeWidget>

#include <string>

#include "core/text/Unicode.h"
#include "platform/gui/QtCanvas.h"
#include "platform/gui/WidgetApplication.h"
#include "ui/controls/ThemedTree.h"

namespace qm {
namespace {

constexpr int kBenchParents = 200;
constexpr int kBenchLeaves = 9;

void FillBenchTree(TTreeNode& root) {
  root.Clear();
  std::int32_t data = 0;
  for (int p = 0; p < kBenchParents; ++p) {
    TTreeNode& parent = root.Add(u"Heading " + Utf8ToUtf16(std::to_string(p)), data++);
    for (int l = 0; l < kBenchLeaves; ++l) {
      parent.Add(u"Paragraph " + Utf8ToUtf16(std::to_string(l)) + u" of the section", data++);
    }
  }
}

void BM_TreeOf2000_TreeView(benchmark::State& state) {
  platform::EnsureWidgetApplication();
  TTreeView tree;
  tree.resize(240, 10);
  tree.MaxHeight = 600;
  int top = 900;
  tree.TopRowRef = &top;
  tree.Selected = 1000;
  QImage image(240, 600, QImage::Format_RGB32);
  for (auto _ : state) {
    FillBenchTree(tree.Root());
    tree.Rebuild();
    tree.render(&image);
  }
  state.counters["lines"] = static_cast<double>(tree.Box().Lines().size());
}
BENCHMARK(BM_TreeOf2000_TreeView)->Unit(benchmark::kMillisecond);

void BM_TreeOf2000_QTreeWidget(benchmark::State& state) {
  platform::EnsureWidgetApplication();
  QTreeWidget tree;
  tree.setHeaderHidden(true);
  tree.resize(240, 600);
  QImage image(240, 600, QImage::Format_RGB32);
  for (auto _ : state) {
    tree.clear();
    QList<QTreeWidgetItem*> parents;
    int data = 0;
    QTreeWidgetItem* selected = nullptr;
    for (int p = 0; p < kBenchParents; ++p) {
      auto* parent = new QTreeWidgetItem(QStringList(QString("Heading %1").arg(p)));
      ++data;
      for (int l = 0; l < kBenchLeaves; ++l) {
        auto* leaf = new QTreeWidgetItem(parent, QStringList(QString("Paragraph %1 of the section").arg(l)));
        if (data++ == 1000) selected = leaf;
      }
      parents.push_back(parent);
    }
    tree.addTopLevelItems(parents);
    tree.expandAll();
    if (selected) {
      tree.setCurrentItem(selected);
      tree.scrollToItem(selected);
    }
    tree.render(&image);
  }
}
BENCHMARK(BM_TreeOf2000_QTreeWidget)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
