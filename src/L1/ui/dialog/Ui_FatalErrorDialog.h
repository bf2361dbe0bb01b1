/*
 * Builds the dialog's widget tree in one call: a group box with message, error text and a lower
 * grid for log and e-mail, then a button box beneath. The member pointers are null until setupUi()
 * has run and give the owner access to the widgets afterwards. Qt's parent links own the widgets,
 * so the pointers are not to be deleted and must not be used once the dialog is gone.
 */
#pragma once

// The form of the fatal-error dialog, laid out in code as a designer form
// would generate it (object names are the form's).

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QString>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "ui/widget/DragZoneWidget.h"

class Ui_FatalErrorDialog {
public:
    QGridLayout* gridLayout = nullptr;
    QGroupBox* groupBox = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* messageLabel = nullptr;
    QTextBrowser* errorText = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QLabel* logsDragLabel = nullptr;
    ui::widget::DragZoneWidget* logsDragZone = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QPushButton* emailButton = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    // Meant for one call per dialog: a second would create another set of widgets, and Qt refuses
    // a second top-level layout on the same widget.
    void setupUi(QDialog* dialog, const QString& supportAddress) {
        dialog->setObjectName(QStringLiteral("FatalErrorDialog"));
        // Opens at 888 by 595 pixels; the user can shrink it down to the minimum of 500 by 350.
        dialog->resize(888, 595);
        dialog->setMinimumSize(500, 350);
        dialog->setWindowTitle(QStringLiteral("VornUI: An error has occurred"));

        // Passing the dialog as parent also installs this grid as the dialog's layout.
        gridLayout = new QGridLayout(dialog);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));

        groupBox = new QGroupBox(dialog);
        groupBox->setObjectName(QStringLiteral("groupBox"));
        groupBox->setFlat(true);
        groupBox->setTitle(QString());
        groupBox->setMinimumHeight(200);
        verticalLayout = new QVBoxLayout(groupBox);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

        messageLabel = new QLabel(groupBox);
        messageLabel->setObjectName(QStringLiteral("messageLabel"));
        // Without wrapping, a long message would widen the whole dialog.
        messageLabel->setWordWrap(true);
        verticalLayout->addWidget(messageLabel);

        errorText = new QTextBrowser(groupBox);
        errorText->setObjectName(QStringLiteral("errorText"));
        errorText->setFrameShape(QFrame::NoFrame);
        errorText->setFrameShadow(QFrame::Plain);
        errorText->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        errorText->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The size hint follows the text's extent, while the scroll bars cover what the layout has
        // no room for.
        errorText->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        errorText->setLineWrapMode(QTextEdit::WidgetWidth);
        verticalLayout->addWidget(errorText);

        // Made without a parent; it joins the group box's layout, which then owns it, at
        // addLayout() below. Its widgets name the group box as parent themselves.
        gridLayout_2 = new QGridLayout();
        gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
        logsDragLabel = new QLabel(groupBox);
        logsDragLabel->setObjectName(QStringLiteral("logsDragLabel"));
        logsDragLabel->setText(
            QStringLiteral("Drag the log from the arrow below into an email to %1.")
                .arg(supportAddress));
        // Spans columns 0 to 2, the full width over the drag zone, the button column and the
        // stretching spacer in row 2.
        gridLayout_2->addWidget(logsDragLabel, 0, 0, 1, 3);

        logsDragZone = new ui::widget::DragZoneWidget(groupBox);
        logsDragZone->setObjectName(QStringLiteral("logsDragZone"));
        logsDragZone->setMinimumSize(50, 50);
        logsDragZone->setMaximumSize(200, 200);
        gridLayout_2->addWidget(logsDragZone, 2, 0);

        verticalLayout_3 = new QVBoxLayout();
        verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
        // Fixed height: keeps 40 pixels above the button however tall the row gets.
        verticalLayout_3->addItem(
            new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Fixed));
        emailButton = new QPushButton(groupBox);
        emailButton->setObjectName(QStringLiteral("emailButton"));
        emailButton->setText(QStringLiteral("Send Report as Email"));
        emailButton->setToolTip(QStringLiteral("Drag these log files to the email."));
        emailButton->setAutoFillBackground(false);
        verticalLayout_3->addWidget(emailButton);
        gridLayout_2->addLayout(verticalLayout_3, 2, 1);
        // Takes the row's spare width, so the drag zone and the button stay together on the left.
        gridLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum),
                              2, 2);
        verticalLayout->addLayout(gridLayout_2);

        gridLayout->addWidget(groupBox, 1, 0);

        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setOrientation(Qt::Horizontal);
        buttonBox->setStandardButtons(QDialogButtonBox::Close);
        buttonBox->setCenterButtons(false);
        // Only the order of the rows counts: the group box is in row 1, and the unused rows
        // between it and row 4 take no height.
        gridLayout->addWidget(buttonBox, 4, 0);

        // Both connections are to the box and not to a button, so they outlast a change of its
        // standard buttons. Close has the reject role and therefore ends in reject(); accept()
        // needs a button with an accepting role.
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    }
};
