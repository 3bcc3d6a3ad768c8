/*
 * Makes the preset browser, shows it as content the window does not own, and so detaches it before
 * deleting it in the destructor.
 */
#include "CPresetBrowserWindow.h"

#include "CPresetBrowser.h"

CPresetBrowserWindow::CPresetBrowserWindow(ISoundMapSupport* support)
    : juce::DocumentWindow(kTitle, juce::Colours::white, juce::DocumentWindow::closeButton, false)
{
    setUsingNativeTitleBar(true);
    browser = new CPresetBrowser(support);
    setContentNonOwned(browser, true);
}

CPresetBrowserWindow::~CPresetBrowserWindow()
{
    clearContentComponent();
    delete browser;
}

void CPresetBrowserWindow::closeButtonPressed()
{
    setVisible(false);
}
