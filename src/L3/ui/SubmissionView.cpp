/*
 * Builds a plug-in's submission form from two sets of argument pages, keeps it in step with its
 * arguments and turns them into a job on Submit. The form borrows the arguments' widgets and its
 * destructor hands them back. A changed argument refreshes the command line and the required
 * marks, which help decide whether Submit is enabled. Showing the form runs the hooks
 * preShowValidate and preDialog; submitting runs postDialog and preSubmit before the plug-in sends
 * the job, and postSubmit after it. Errors a hook raises travel as SubmissionViewError and end in
 * a message box.
 */
#include "ui/SubmissionView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QSet>
#include <QShowEvent>
#include <QSpacerItem>
#include <cstdio>

#include "bridge/Argument.h"
#include "bridge/Widget.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/SettingsCatalogue.h"
#include "exception/Assert.h"
#include "logging/LogManager.h"
#include "plugin/PluginManager.h"
#include "plugin/PythonLiteral.h"
#include "plugin/integration/SubmissionViewError.h"
#include "plugin/integration/SubmissionViewWrapper.h"
#include "plugin/pack/SubmissionPlugin.h"
#include "python/PythonQt.h"
#include "python/PythonQtWatchdog.h"
#include "ui/PlainText.h"
#include "ui/ScopedBusyCursor.h"
#include "ui/WidgetBuilder.h"
#include "ui_SubmissionView.h"

namespace ui {

namespace {

const QString kSource = QStringLiteral("src/L3/ui/submissionView");
// This text is the row in the section list, the key of the results page in pageWidgets_ and the
// mark by which currentPage() knows that a search is shown. An argument page of the same name
// would clash with it.
const QString kSearchResults = QStringLiteral("Search results");

using plugin::integration::SubmissionViewError;

// The result becomes the form's Qt parent, and through parentWidget() also the parent of the
// message boxes about hooks, which therefore do not depend on the form being visible.
QWidget* mainWindowParent() {
    return plugin::PluginManager::me()->mainWindow();
}

}  // namespace

SubmissionView::SubmissionView(plugin::pack::SubmissionPlugin* plugin, const QString& pluginName,
                               const QString& typeName, const PagedArgumentMap& basicPages,
                               const PagedArgumentMap& ownPages, PythonQtObjectPtr context,
                               const QMap<QString, PythonQtObjectPtr>& callbacks)
    : QDialog(mainWindowParent()),
      callbacks_(callbacks),
      form_(new Ui_SubmissionView),
      context_(context),
      basicPages_(basicPages),
      ownPages_(ownPages),
      pluginName_(pluginName),
      typeName_(typeName),
      plugin_(plugin) {
    // The combined map must be filled before constructUI(), because building the pages already
    // runs the check of the required arguments, which reads it.
    for (const PagedArgumentMap* group : {&basicPages_, &ownPages_}) {
        for (auto it = group->begin(); it != group->end(); ++it) {
            combinedPages_.insert(it.key(), it.value());
        }
    }
    form_->setupUi(this);
    // No row is current while the list is being filled, so that choosing row 0 further down counts
    // as a change.
    form_->sectionList->setCurrentRow(-1);
    constructUI(form_->parametersStack);
    pageWidgets_.insert(kSearchResults, form_->searchResultsPage);
    // The width can be taken only once the rows exist: it is the widest row's hint plus 15 pixels,
    // so a hint of 120 gives 135. The search field then copies the list's width.
    form_->sectionList->setFixedWidth(form_->sectionList->sizeHintForColumn(0) + 15);
    form_->parameterSearchText->setFixedWidth(form_->sectionList->width());

    connect(form_->submitButton, &QPushButton::clicked, this, &SubmissionView::submit);
    connect(form_->cancelButton, &QPushButton::clicked, this, &SubmissionView::cancel);
    connect(form_->sectionList, &QListWidget::currentTextChanged, this,
            &SubmissionView::pageChanged);
    connect(form_->parameterSearchText, &QLineEdit::textChanged, this,
            &SubmissionView::updateParameterSearch);
    connect(form_->commandLineText, &QTextEdit::textChanged, this,
            &SubmissionView::commandLineChanged);
    connect(form_->parametersStack, &QStackedWidget::currentChanged, this,
            &SubmissionView::pageIndexChanged);
    if (plugin_ != nullptr) {
        connect(plugin_, &plugin::pack::SubmissionPlugin::commandLineChanged, this,
                &SubmissionView::updateCommandLine);
    }
    // The first row is chosen after the signals are connected: the change from no row to row 0
    // runs pageChanged(), which brings up the matching page.
    form_->sectionList->setCurrentRow(0);
    form_->parameterSearchText->setFocus(Qt::OtherFocusReason);

    const QString commandTemplate = plugin_ ? plugin_->commandTemplate() : QString();
    // Without a template, or without a plug-in, there is no command to show, so the template and
    // command line fields are hidden together with their labels.
    if (!commandTemplate.isEmpty()) {
        const QSignalBlocker block(form_->commandTemplateText);
        form_->commandTemplateText->setPlainText(commandTemplate);
    } else {
        form_->commandTemplateText->hide();
        form_->commandTemplateLabel->hide();
        form_->commandLineLabel->hide();
        form_->commandLineText->hide();
    }
    // Edits of the template go straight to the plug-in object, so it holds the text last typed
    // even if the form is cancelled.
    connect(form_->commandTemplateText, &QTextEdit::textChanged, this, [this] {
        if (plugin_ != nullptr) {
            plugin_->setCommandTemplate(form_->commandTemplateText->toPlainText());
        }
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &SubmissionView::showContextMenu);
    connect(form_->resetButton, &QPushButton::released, this, &SubmissionView::reset);
}

SubmissionView::~SubmissionView() {
    // The arguments outlive the form: they forget the copies it made and
    // take their own widgets back, so that a later form shows them again.
    for (auto it = searchIndex_.begin(); it != searchIndex_.end(); ++it) {
        const auto& argument = it.value();
        if (!argument) {
            continue;
        }
        // The link to a copy on the results page is dropped first, then the argument's own widget
        // moves back to its container. This has to happen in the destructor's body: the base class
        // destructor, which runs afterwards, deletes whatever is still a child of the form.
        // Arguments without a widget or a container have nothing to move.
        argument->unlinkWidget();
        if (argument->widget() != nullptr && argument->container() != nullptr) {
            argument->widget()->setParent(argument->container());
            if (argument->container()->layout() != nullptr) {
                argument->container()->layout()->addWidget(argument->widget());
            }
        }
    }
    // This frees the structure of pointers to the form's widgets. The widgets themselves are
    // children of the dialog and go with it.
    delete form_;
}

// Switches the form from creating a job to changing one: submit() then calls modifyJob() and runs
// no hooks, and the required check looks at the basic pages alone. The command fields are hidden
// because that path builds no command line.
void SubmissionView::setModify() {
    modify_ = true;
    form_->submitButton->setText(tr("Modify"));
    form_->commandLineText->hide();
    form_->commandLineLabel->hide();
    form_->commandTemplateText->hide();
    form_->commandTemplateLabel->hide();
}

void SubmissionView::constructUI(QStackedWidget* stack) {
    constructArgumentsUI(basicPages_, stack);
    auto* separator = new QListWidgetItem(QString());
    // The empty row divides the basic pages from the plug-in's own. Without flags it can be
    // neither selected nor clicked into.
    separator->setFlags(Qt::NoItemFlags);
    form_->sectionList->addItem(separator);
    constructArgumentsUI(ownPages_, stack);
}

// Makes one stack page and one list row for each page that has arguments, and one grid row of
// label and input for each argument. It runs once per page set, so the common label width is
// worked out within a set and not across both.
void SubmissionView::constructArgumentsUI(const PagedArgumentMap& pages, QStackedWidget* stack) {
    QList<QGridLayout*> grids;
    QList<QLabel*> labels;
    int widest = 0;
    for (auto page = pages.begin(); page != pages.end(); ++page) {
        const QString pageName = page.key();
        const ArgumentMap arguments = page.value();
        if (arguments.isEmpty()) {
            continue;
        }
        auto* pageWidget = new QWidget(stack);
        pageWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The object name ties the page to its list row: pageIndexChanged() searches the list for
        // this very text.
        pageWidget->setObjectName(pageName);
        stack->addWidget(pageWidget);
        auto* grid = new QGridLayout(pageWidget);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        pageWidget->setContentsMargins(0, 0, 0, 0);
        grids.append(grid);
        pageWidgets_.insert(pageName, pageWidget);
        form_->sectionList->addItem(pageName);
        QListWidgetItem* pageRow = form_->sectionList->item(form_->sectionList->count() - 1);

        for (auto a = arguments.begin(); a != arguments.end(); ++a) {
            const std::shared_ptr<plugin::Argument> argument = a.value();
            if (!argument) {
                continue;
            }
            exception::zavAssert(!argument->name().isEmpty() || !a.key().isEmpty(), kSource,
                                 __LINE__, QStringLiteral("Cannot get widget with an empty name"));
            // A new QGridLayout already reports one row, so the first argument lands in row 1 and
            // row 0 stays empty. Each later call gives the row after the last one used.
            const int row = grid->rowCount();
            QString tip = argument->toolTip();
            auto* container = new QWidget(this);
            widget::Widget* input = argument->widget();
            if (input != nullptr) {
                // The input belongs to the argument and is only moved into this form's container.
                // Anything still parented here when the form is destroyed would be deleted with
                // it, which is why the destructor moves it out again.
                input->setParent(container);
                input->associateArgument(argument);
                // The field is given the value it already shows, which
                // clears what it said about the value it was loaded with (a
                // job's -1 shown as 0): that stays said beside it.
                const QString said = input->problem();
                WidgetBuilder::setValue(argument->type(), input, argument->stringValue(), true);
                if (!said.isEmpty() && input->problem().isEmpty()) {
                    input->reportProblem(said, false);
                }
            }
            if (argument->config().contains(QStringLiteral("tooltip"))) {
                const QString configured =
                    argument->config().value(QStringLiteral("tooltip")).toString();
                // Both texts are kept when both exist: a configured "Frames to render" and an
                // argument's own "1-10" give "Frames to render (1-10)". With one of them missing,
                // the other stands alone.
                tip = tip.isEmpty() ? configured : QStringLiteral("%1 (%2)").arg(configured, tip);
            }
            // The plug-in's texts (and what it read from its scenes) are
            // shown as written; a required label's red is the view's own
            // markup around them.
            tip = ui::asWritten(tip);
            if (input != nullptr && !tip.isEmpty()) {
                input->setToolTip(tip);
            }
            // A configured label replaces the argument's key as the visible text, even when that
            // label is empty.
            const QString labelText =
                argument->config().contains(QStringLiteral("label"))
                    ? argument->config().value(QStringLiteral("label")).toString()
                    : a.key();
            auto* label = new QLabel(this);
            label->setTextFormat(Qt::RichText);
            label->setText(ui::escapedForRichText(labelText));
            label->setAlignment(WidgetBuilder::labelAlignment(argument->type()));
            label->setToolTip(tip);
            grid->addWidget(label, row, 0);
            // Its size as adjusted to its contents (every label gets the
            // widest one's width below).
            widest = qMax(widest, label->sizeHint().width());
            labels.append(label);

            auto* valueRow = new QHBoxLayout();
            if (!argument->label().isEmpty()) {
                auto* unit = new QLabel(this);
                ui::setPlainLabelText(*unit, argument->label());
                valueRow->addWidget(unit);
            }
            if (argument->isRequired()) {
                // Red until set (refreshRequiredMarks).
                requiredMarks_.insert(argument.get(), RequiredMark{label, label->text(), pageName});
                label->setText(QStringLiteral("<font color='Red'>%1</font>").arg(label->text()));
                pageRow->setForeground(QBrush(Qt::red, Qt::SolidPattern));
            }
            if (input != nullptr) {
                valueRow->addWidget(input);
                // Qt hides a widget when its parent is changed, so the input has to be shown
                // explicitly after the move.
                input->show();
            }
            valueRow->setContentsMargins(0, 1, 0, 1);
            valueRow->setSpacing(3);
            container->setContentsMargins(0, 0, 0, 0);
            container->setLayout(valueRow);
            grid->addWidget(container, row, 1);
            argument->updateWidgetEnabled();

            // The key is what a search looks through, so a match may lie in the page name, the
            // label or the tool tip. For "General|||Frame range|||Frames to render", typing
            // "range" finds this argument, while "general" finds it along with the others on that
            // page.
            searchIndex_.insert(
                pageName + QStringLiteral("|||") + labelText + QStringLiteral("|||") + tip,
                argument);
            // With the form as context object, Qt drops the connection when the form is destroyed.
            // The arguments live on and may still emit the signal.
            connect(argument.get(), &plugin::Argument::updated, this, [this] {
                updateCommandLine();
                checkHaveRequiredArgumentsSet();
            });
        }
    }
    // A stretching spacer below the last row takes up the spare height, so the rows stay together
    // at the top. It is added once all rows exist, since rowCount() then names the row after them.
    for (QGridLayout* grid : grids) {
        grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Maximum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, 1);
    }
    // Equal label widths make the inputs start at the same place on each page of the set: with
    // hints of 60 and 95, both labels become 100 wide.
    for (QLabel* label : labels) {
        label->setFixedWidth(widest + 5);
    }
    checkHaveRequiredArgumentsSet();
}

// Makes the stack's present size its minimum, so the user can enlarge the form but not squeeze the
// pages below the size they had when it was shown.
void SubmissionView::configureView() {
    form_->parametersStack->setMinimumSize(form_->parametersStack->width(),
                                           form_->parametersStack->height());
}

// Covers the basic and the own pages alike, whichever page is in view. The command line is rebuilt
// once more at the end, when all values have settled.
void SubmissionView::reset() {
    for (auto page = combinedPages_.begin(); page != combinedPages_.end(); ++page) {
        const ArgumentMap arguments = page.value();
        for (auto a = arguments.begin(); a != arguments.end(); ++a) {
            if (a.value()) {
                a.value()->reset();
            }
        }
    }
    updateCommandLine();
}

// Gives the arguments that the page commands act on. For the results page the keys are the long
// search keys instead of argument names, so callers should rely on the values and not on the keys.
// With no current row the name is empty, which fails the assertion unless a page has an empty
// name.
ArgumentMap SubmissionView::currentPage() const {
    QListWidgetItem* item = form_->sectionList->currentItem();
    const QString name = item ? item->text() : QString();
    if (name == kSearchResults) {
        // The results page stands for the arguments it shows: every match.
        ArgumentMap shown;
        const QString text = form_->parameterSearchText->text();
        for (auto it = searchIndex_.begin(); it != searchIndex_.end(); ++it) {
            if (it.key().contains(text, Qt::CaseInsensitive)) {
                shown.insert(it.key(), it.value());
            }
        }
        return shown;
    }
    exception::zavAssert(combinedPages_.contains(name), kSource, __LINE__,
                         QStringLiteral("No such page '%1' in submission view").arg(name));
    return combinedPages_.value(name);
}

// During a search this resets each match, whichever page it comes from, and leaves the arguments
// that do not match as they are.
void SubmissionView::resetPage() {
    const ArgumentMap page = currentPage();
    for (auto a = page.begin(); a != page.end(); ++a) {
        if (a.value()) {
            a.value()->reset();
        }
    }
}

// Closing hides the form, and hideEvent() then tells the plug-in. Nothing else has to be undone
// here.
void SubmissionView::cancel(bool /*checked*/) {
    close();
}

// Follows the list: the row's text is the key of the page. Texts without a page, such as the
// separator's, leave the stack as it is.
void SubmissionView::pageChanged(const QString& text) {
    if (pageWidgets_.contains(text)) {
        form_->parametersStack->setCurrentWidget(pageWidgets_.value(text));
    }
}

// The reverse of pageChanged(): when the stack changes by other means, the list's current row
// follows. If two rows carry the same name, the first one is chosen.
void SubmissionView::pageIndexChanged(int index) {
    QWidget* w = form_->parametersStack->widget(index);
    if (w == nullptr) {
        return;
    }
    const QList<QListWidgetItem*> rows =
        form_->sectionList->findItems(w->objectName(), Qt::MatchExactly);
    if (!rows.isEmpty()) {
        // Blocking the list's signals keeps this selection from calling pageChanged(), which would
        // set the stack again and could lead back here.
        const QSignalBlocker block(form_->sectionList);
        form_->sectionList->setCurrentItem(rows.first());
    }
}

// Shows the matching arguments on the results page, rebuilt from scratch at each change of the
// text. The first character typed adds the results row at the top of the list, further typing
// reuses it, and clearing the field removes it.
void SubmissionView::updateParameterSearch(const QString& text) {
    QListWidget* list = form_->sectionList;
    if (text.isEmpty()) {
        if (list->count() > 0 && list->item(0)->text() == kSearchResults) {
            // takeItem() hands the row over to the caller, so it must be deleted here.
            delete list->takeItem(0);
        }
        util::unlinkAllWidgets(searchIndex_);
        return;
    }
    if (list->count() == 0 || list->item(0)->text() != kSearchResults) {
        list->insertItem(0, kSearchResults);
    }
    // Makes the results row current, which brings up its page through pageChanged().
    list->setCurrentRow(0);
    // The arguments forget their copies before the loop below deletes them; otherwise they would
    // keep links to destroyed widgets.
    util::unlinkAllWidgets(searchIndex_);
    QGridLayout* old = form_->searchResultsLayout;
    // takeAt(0) returns null once the layout is empty, which ends the loop. Items taken out belong
    // to the caller, and deleting an item does not delete its widget, so both are deleted. The
    // spacer has no widget, and deleting null does nothing.
    while (QLayoutItem* item = old->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    delete old;
    // A fresh grid is needed because QGridLayout does not reduce its row count when items are
    // removed: new results would start below the old, now empty rows. The form's pointer must name
    // the new grid, since the next search clears whatever it points to.
    auto* grid = new QGridLayout();
    form_->searchResultsLayout = grid;
    form_->verticalLayout->addLayout(grid);
    for (auto it = searchIndex_.begin(); it != searchIndex_.end(); ++it) {
        const std::shared_ptr<plugin::Argument> argument = it.value();
        argument->unlinkWidget();
        if (!it.key().contains(text, Qt::CaseInsensitive)) {
            continue;
        }
        // A widget can be in one place at a time, and the argument's own one stays on its page.
        // The results page therefore gets a second widget, linked to the argument until the next
        // search or the end of the form.
        widget::Widget* copy = argument->constructWidget();
        copy->setToolTip(ui::asWritten(argument->toolTip()));
        const int row = grid->rowCount();
        auto* name = new QLabel(this);
        ui::setPlainLabelText(*name, argument->name());
        grid->addWidget(name, row, 0);
        grid->addWidget(copy, row, 1);
        argument->setLinkedWidget(copy);
    }
    grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Maximum, QSizePolicy::Expanding),
                  grid->rowCount(), 0);
    grid->setSpacing(6);
}

// True if the form was switched by setModify() or the plug-in itself says it is modifying. The
// check of the command template uses this wider test; the choice of pages to check and submit()
// look at modify_ alone.
bool SubmissionView::modifying() const {
    return modify_ || (plugin_ != nullptr && plugin_->modify());
}

void SubmissionView::checkHaveRequiredArgumentsSet() {
    doCheckHaveRequiredArgumentsSet(modify_ ? basicPages_ : combinedPages_);
}

// Both the red marks and the state of Submit rest on this test, so they cannot disagree about an
// argument. Only emptiness counts: a text of one space is taken as set.
bool SubmissionView::requiredArgumentSet(const plugin::Argument& argument) {
    // A number at 0 has the empty text: an empty field is not set.
    return !argument.stringValue().isEmpty();
}

// Recolours labels and list rows from the current values. A row stays red while at least one
// required argument of its page is unset: with two of them and one filled in, that one's label
// turns plain but the row remains red.
void SubmissionView::refreshRequiredMarks() {
    QSet<QString> pagesUnset;
    QSet<QString> pagesMarked;
    for (auto it = requiredMarks_.cbegin(); it != requiredMarks_.cend(); ++it) {
        const RequiredMark& mark = it.value();
        // The mark notices when its label has been destroyed; such a mark is skipped and has no
        // say in the colour of its page.
        if (mark.label.isNull()) {
            continue;
        }
        pagesMarked.insert(mark.page);
        const bool set = requiredArgumentSet(*it.key());
        if (!set) {
            pagesUnset.insert(mark.page);
        }
        const QString text =
            set ? mark.text : QStringLiteral("<font color='Red'>%1</font>").arg(mark.text);
        if (mark.label->text() != text) {
            mark.label->setText(text);
        }
    }
    for (int row = 0; row < form_->sectionList->count(); ++row) {
        QListWidgetItem* item = form_->sectionList->item(row);
        if (pagesUnset.contains(item->text())) {
            item->setForeground(QBrush(Qt::red, Qt::SolidPattern));
        } else if (pagesMarked.contains(item->text())) {
            // Clearing the role, rather than setting black, gives the row back the colour of the
            // current palette. Rows of pages without required arguments are not touched at all.
            item->setData(Qt::ForegroundRole, QVariant());
        }
    }
}

// Starts from an enabled Submit with no message and then looks for a reason to disable it. It
// stops at the first unset argument, so the user is told of one missing value at a time. An error
// in the command template is reported once no required value is missing.
void SubmissionView::doCheckHaveRequiredArgumentsSet(const PagedArgumentMap& arguments) {
    form_->submitButton->setEnabled(true);
    form_->submitButton->setToolTip(QString());
    refreshRequiredMarks();
    // A disabled Submit says why beside it, not only in its tool tip.
    form_->missingText->clear();
    form_->missingText->hide();
    for (auto page = arguments.begin(); page != arguments.end(); ++page) {
        const ArgumentMap map = page.value();
        for (auto a = map.begin(); a != map.end(); ++a) {
            const auto& argument = a.value();
            if (!argument || !argument->isRequired()) {
                continue;
            }
            if (!requiredArgumentSet(*argument)) {
                form_->submitButton->setEnabled(false);
                form_->submitButton->setToolTip(ui::asWritten(
                    QStringLiteral("Argument '%1' in page '%2' is required to be set before "
                                   "submission")
                        .arg(argument->name(), page.key())));
                // This label shows markup of the view's own, so the names put into it are escaped.
                // A page called "A<B" would otherwise be read as a tag.
                form_->missingText->setText(
                    tr("<span style=\"color:#d03030\">'%1' (page '%2') must be set before the "
                       "job can be submitted.</span>")
                        .arg(argument->name().toHtmlEscaped(), page.key().toHtmlEscaped()));
                form_->missingText->show();
                return;
            }
        }
    }
    // While a job is being modified, a template that cannot be filled does not hold up the button.
    if (!modifying() && !commandTemplateError_.isEmpty()) {
        const QString reason = commandTemplateFailure();
        form_->submitButton->setEnabled(false);
        form_->submitButton->setToolTip(ui::asWritten(reason));
        form_->missingText->setText(
            QStringLiteral("<span style=\"color:#d03030\">%1</span>").arg(reason.toHtmlEscaped()));
        form_->missingText->show();
    }
}

// Gives one wording for the tool tip and for the text beside Submit. It is meant to be called
// while commandTemplateError_ holds something; with an empty error the brackets would be empty.
QString SubmissionView::commandTemplateFailure() const {
    return tr("The command template cannot be filled (%1): the job would have no command.")
        .arg(commandTemplateError_);
}

void SubmissionView::showContextMenu(const QPoint& position) {
    QMenu menu(tr("Context menu"), this);
    const QStringList levels = widget::Widget::preferenceLevelNames();
    const bool administrator = plugin::Argument::maySaveSharedDefaults();
    // Someone who may save shared defaults gets a submenu for each level, with a choice between
    // overridable and mandated. Anyone else, or a set-up with a single level, gets two plain
    // entries that save overridable defaults at the user level.
    if (administrator && levels.size() > 1) {
        QMenu* page = menu.addMenu(tr("Save page defaults"));
        QMenu* all = menu.addMenu(tr("Save all defaults"));
        for (const QString& level : levels) {
            // Levels whose name starts with "Factory" are not offered as a place to save to.
            if (level.startsWith(QLatin1String("Factory"))) {
                continue;
            }
            QMenu* p = page->addMenu(level);
            p->addAction(tr("Overridable"), this,
                         [this, level] { savePageDefaults(level, false); });
            p->addAction(tr("Mandated"), this, [this, level] { savePageDefaults(level, true); });
            QMenu* a = all->addMenu(level);
            a->addAction(tr("Overridable"), this, [this, level] { saveAllDefaults(level, false); });
            a->addAction(tr("Mandated"), this, [this, level] { saveAllDefaults(level, true); });
        }
    } else {
        menu.addAction(tr("Save page defaults"), this, [this] {
            savePageDefaults(config::constants::preferencesUserLevelName, false);
        });
        menu.addAction(tr("Save all defaults"), this, [this] {
            saveAllDefaults(config::constants::preferencesUserLevelName, false);
        });
    }
    menu.addSeparator();
    menu.addAction(tr("Reset page"), this, &SubmissionView::resetPage);
    menu.exec(mapToGlobal(position));
}

// Works on what currentPage() returns, so during a search it saves the defaults of the matches,
// whichever pages they come from.
void SubmissionView::savePageDefaults(const QString& level, bool mandate) {
    const ScopedBusyCursor busy(__FILE__, __LINE__);
    util::saveArgumentMapDefaults(level, currentPage(), mandate);
}

// Saves page by page under one busy cursor, covering pages that are not in view as well.
void SubmissionView::saveAllDefaults(const QString& level, bool mandate) {
    const ScopedBusyCursor busy(__FILE__, __LINE__);
    for (auto page = combinedPages_.begin(); page != combinedPages_.end(); ++page) {
        util::saveArgumentMapDefaults(level, page.value(), mandate);
    }
}

// --- Python hooks -------------------------------------------------------

QVariant SubmissionView::callHook(const QString& key, bool editable, const QVariant& second) {
    // Runs one Python hook with a wrapper of the form and a second value. An invalid QVariant
    // comes back when there is no such hook, when the call was refused or given up, and when plain
    // Python code failed. An error the plug-in raised as SubmissionViewError is thrown instead.
    // Callers for which a missing hook means success must test for it before calling.
    PythonQtObjectPtr callable = callbacks_.value(key);
    if (callable.isNull()) {
        return QVariant();
    }
    // The wrapper lives as long as the form: Python may keep it.
    auto* wrapper =
        new plugin::integration::SubmissionViewWrapper(combinedPages_, context_, editable);
    wrapper->setParent(this);
    // An error left over from an earlier call is not this call's.
    SubmissionViewError::clearError();
    // Named for the notice, should the hook not return.
    PythonQtWatchdog::Run run(plugin_ ? plugin_->name() : key);
    const QVariant result = callable.call({QVariant::fromValue<QObject*>(wrapper), second});
    // This comes before the tests below, so a SubmissionViewError leaves as an exception and is
    // not reduced to an empty result like other Python errors.
    util::checkCallbackError();
    if (run.abandoned() || !run.admitted()) {
        // A hook given up, or not run: it yields no value.
        VN_LOG_ERROR(QStringLiteral("%1 of '%2' gave no answer: %3")
                         .arg(key, typeName_,
                              run.admitted() ? QStringLiteral("it did not stop when stopped")
                                             : plugin::lastPythonErrorText()));
        return QVariant();
    }
    if (PythonQt::self()->hadError()) {
        // A plain Python error only makes the call yield no value; each hook
        // goes on by its own rule (a validation fails, pre_submit stops the
        // submission, the others carry on). The error is in the log.
        VN_LOG_ERROR(QStringLiteral("Error in %1 of '%2': %3")
                         .arg(key, typeName_, plugin::lastPythonErrorText()));
        return QVariant();
    }
    return result;
}

// The stored error is cleared once it has been taken over, so that a later call cannot pick it up
// again. The message stays available in lastHookError_.
void SubmissionView::showHookError(const QString& message) {
    lastHookError_ = message;
    VN_LOG_ERROR(QStringLiteral("Submission plugin '%1': %2").arg(typeName_, message));
    SubmissionViewError::clearError();
    ui::showPlainMessage(parentWidget(), QMessageBox::Warning,
                         QStringLiteral("Submission Plugin Error"),
                         QStringLiteral("Submission failed, error in plugin:\n\n%1").arg(message));
}

bool SubmissionView::preShowValidate() {
    // Without the hook the form counts as valid. The test has to be made here, because callHook()
    // answers a missing hook with an invalid value, which toBool() turns into false. A hook that
    // fails or returns nothing therefore fails the validation.
    if (callbacks_.value(QStringLiteral("preShowValidate")).isNull()) {
        return true;
    }
    const QVariant second =
        plugin_ ? QVariant(plugin_->originalJobData()) : QVariant(QVariantMap());
    return callHook(QStringLiteral("preShowValidate"), true, second).toBool();
}

void SubmissionView::preDialog() {
    const QVariant second =
        plugin_ ? QVariant(plugin_->originalJobData()) : QVariant(QVariantMap());
    // The form's hook runs before the arguments' own callbacks, so these see the values it has
    // set. Its result is not used.
    callHook(QStringLiteral("preDialog"), true, second);
    // QMap orders pages and arguments by name.
    for (auto page = combinedPages_.values().constBegin();
         page != combinedPages_.values().constEnd(); ++page) {
        const QMap<QString, std::shared_ptr<plugin::Argument>> byName = page.value().values();
        for (const auto& argument : byName) {
            if (argument) {
                argument->callback(plugin::ArgumentCallbacks::PreDialog);
            }
        }
    }
    std::fflush(stdout);
}

// Hands the hook the context's "job" variable, so it has to run after the plug-in has created the
// job. What the hook returns is dropped, unlike the result of preSubmit().
void SubmissionView::postDialog() {
    callHook(QStringLiteral("postDialog"), false, context_.getVariable(QStringLiteral("job")));
}

void SubmissionView::preSubmit() {
    PythonQtObjectPtr callable = callbacks_.value(QStringLiteral("preSubmit"));
    // Without the hook the job stays as it is. This has to be told apart from a hook that gives no
    // value, which is an error.
    if (callable.isNull()) {
        return;
    }
    const QVariant result =
        callHook(QStringLiteral("preSubmit"), false, context_.getVariable(QStringLiteral("job")));
    if (!result.isValid()) {
        // The form closes before the error is thrown, whereas an error in postDialog() leaves it
        // open. submit() catches the exception, shows it and does not go on to send the job.
        close();
        const QString text =
            QStringLiteral("Plugin error: on_pre_submit function must return a valid job dict");
        VN_LOG_WARNING(text);
        throw SubmissionViewError(text);
    }
    // The hook's result takes the place of the "job" variable, and postSubmit() later reads it
    // from there. Only its being valid was tested, not that it is a dict.
    context_.addVariable(QStringLiteral("job"), result);
}

// Follows the rule of preShowValidate(): a missing hook passes, while one that fails or returns
// nothing does not.
bool SubmissionView::preSubmitValidate() {
    if (callbacks_.value(QStringLiteral("preSubmitValidate")).isNull()) {
        return true;
    }
    return callHook(QStringLiteral("preSubmitValidate"), false,
                    context_.getVariable(QStringLiteral("job")))
        .toBool();
}

void SubmissionView::postSubmit() {
    callHook(QStringLiteral("postSubmit"), false, context_.getVariable(QStringLiteral("job")));
}

// Each call makes a new, editable wrapper, which stays alive as a child of the form until the form
// goes. The function may change other arguments, so the command line is rebuilt afterwards. The
// argument must not be null.
void SubmissionView::updateFunction(const std::shared_ptr<plugin::Argument>& argument) {
    auto* wrapper = new plugin::integration::SubmissionViewWrapper(combinedPages_, context_, true);
    wrapper->setParent(this);
    argument->callUpdateFunction({QVariant::fromValue<QObject*>(wrapper)});
    updateCommandLine();
}

// --- Showing, submitting, closing ----------------------------------------

void SubmissionView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for instance when a minimised window is
    // restored. Going on would reset what the user has entered and run the hooks again.
    if (event->spontaneous()) {
        return;
    }
    const bool remember =
        config::ConfigManager::config(config::constants::configUISubmissionRememberLastJob)
            ->value()
            .toBool();
    // The fields go back to their defaults unless the user wants the last job remembered, the
    // values were loaded from a job, or they are known to be at their defaults. That last flag
    // holds for one showing and is cleared right after.
    if (!remember && !(plugin_ && plugin_->fromLoadJob()) && !valuesAtDefaults_) {
        reset();
    }
    valuesAtDefaults_ = false;
    try {
        // The validation comes first, and preDialog() runs only if it passes. The command line
        // follows because the hooks may have changed values. A failed validation brings a warning
        // but does not keep the form from opening.
        if (preShowValidate()) {
            preDialog();
            updateCommandLine();
            configureView();
        } else {
            ui::showPlainMessage(
                parentWidget(), QMessageBox::Warning, QStringLiteral("Pre show validation failed"),
                QStringLiteral("The pre_show_validate() defined in plugin '%1' failed.")
                    .arg(typeName_));
        }
    } catch (const SubmissionViewError& e) {
        // The form opens all the same; the error is the plug-in's, and it
        // must not end the program and whatever else the user had open.
        showHookError(e.message());
    }
    // Runs after success, failure and error alike, so that Submit matches the values the hooks
    // left behind.
    checkHaveRequiredArgumentsSet();
}

void SubmissionView::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Minimising hides the window spontaneously and is not an end of the form. Being closed, by
    // Cancel or after a submission, goes on to the plug-in.
    if (event->spontaneous()) {
        return;
    }
    if (plugin_ != nullptr) {
        // The plug-in closes first; whoever listens to viewClosed is told afterwards.
        plugin_->close();
        emit plugin_->viewClosed();
    }
}

void SubmissionView::submit(bool /*checked*/) {
    if (plugin_ == nullptr) {
        return;
    }
    if (modify_) {
        plugin_->modifyJob();
        close();
        return;
    }
    QString commandLine = buildCommandLine(true);
    // The error is read after the command line has been built, so that it speaks of the current
    // values.
    if (!commandTemplateError_.isEmpty()) {
        // Nothing is sent; the form stays open and says why beside Submit.
        checkHaveRequiredArgumentsSet();
        return;
    }
    // Double quotes get a backslash before the text goes to createJob(): render "my scene" becomes
    // render \"my scene\".
    commandLine.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    // If no job could be created, no hook runs and the form stays open.
    if (!plugin_->createJob(commandLine)) {
        return;
    }
    try {
        // The order counts: postDialog() gets the job as it was created, and preSubmit() may then
        // replace it before it is sent.
        postDialog();
        preSubmit();
    } catch (const SubmissionViewError& e) {
        showHookError(e.message());
        return;
    }
    if (!plugin_->submit()) {
        // The box has said why the farm made no job. The form stays open
        // with what the user entered, to be put right or sent again: closed,
        // its next opening reset every field to its default.
        return;
    }
    try {
        // The job has already been sent here, so an error in this hook does not take it back. It
        // is shown, and the form stays open instead of closing.
        postSubmit();
    } catch (const SubmissionViewError& e) {
        showHookError(e.message());
        return;
    }
    close();
}

namespace util {

// Two things must come together for an exception: a Python error from the call and a stored
// SubmissionViewError message. A Python error alone is left for callHook() to log.
void checkCallbackError() {
    if (PythonQt::self() && PythonQt::self()->hadError() &&
        !SubmissionViewError::lastError().isEmpty()) {
        SubmissionViewError::rethrowLastError();
    }
    // What was stored without a Python error belongs to no call any more.
    SubmissionViewError::clearError();
}

void unlinkAllWidgets(const ArgumentMap& arguments) {
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        if (it.value()) {
            it.value()->unlinkWidget();
        }
    }
}

// The read-only state follows `mandate` in both directions: saving an overridable default also
// makes an argument writable again that was mandated before. Null entries are skipped.
void saveArgumentMapDefaults(const QString& level, const ArgumentMap& arguments, bool mandate) {
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        if (it.value()) {
            it.value()->setReadOnly(mandate);
            it.value()->saveDefault(level, mandate);
        }
    }
}

// Joins the two names and the value into one line: "General", "frames" and a value of 1-10 give
// "General.parameters.frames.value:1-10". Arguments of the string type supply their text form,
// others their value converted to a string. The argument must not be null.
QString argumentToSaveString(const QString& a, const QString& b,
                             const std::shared_ptr<plugin::Argument>& argument) {
    const QString key = QStringLiteral("%1.parameters.%2.value").arg(a, b);
    const QString value = argument->type() == ::util::stringTypeTable
                              ? argument->stringValue()
                              : argument->value().toString();
    return QStringLiteral("%1:%2").arg(key, value);
}

// Drops the page level. If two pages hold an argument under the same key, the one visited later
// replaces the earlier one, so keys should be unique across pages where both are needed.
QMap<QString, std::shared_ptr<plugin::Argument>> extractArguments(const PagedArgumentMap& pages) {
    QMap<QString, std::shared_ptr<plugin::Argument>> flat;
    for (auto page = pages.begin(); page != pages.end(); ++page) {
        const ArgumentMap arguments = page.value();
        for (auto a = arguments.begin(); a != arguments.end(); ++a) {
            flat.insert(a.key(), a.value());
        }
    }
    return flat;
}

// On a shared key the source wins: merging {b, c} into {a, b} gives a from the target and b and c
// from the source.
void mergeQMaps(QMap<QString, std::shared_ptr<plugin::Argument>>& target,
                const QMap<QString, std::shared_ptr<plugin::Argument>>& source) {
    for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
        target.insert(it.key(), it.value());
    }
}

}  // namespace util

}  // namespace ui
