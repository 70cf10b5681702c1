/*
 * Builds the gallery's style sheet as one text, with the marker $ID$ left in the selectors that
 * belong to a single gallery. GetCSS starts with the fixed layout rules, puts the chosen image
 * filter after them, then adds the fixed entry rules, the caption rules and the load-more button's
 * rules, the last two only when their settings are not zero. Colours and font sizes pass through
 * the helpers of CssValues, while numeric settings are formatted in directly. Nothing in the
 * object is changed, so the result depends on its current settings alone.
 */
#include "core/CSitewrightExtension.h"
#include "output/CssValues.h"

namespace
{
// The sheet's rules for the plugin's own classes, the same for every gallery, split where the
// object's filter rules go between them.
constexpr const char16_t* kLayoutRules = u".rowquilt\r\n"
                                         u"{\r\n"
                                         u"   width: 100%;\r\n"
                                         u"   position: relative;\r\n"
                                         u"   overflow: hidden;\r\n"
                                         u"}\r\n"
                                         u".rowquilt > a, \r\n"
                                         u".rowquilt > div, \r\n"
                                         u".rowquilt > figure\r\n"
                                         u"{\r\n"
                                         u"   position: absolute;\r\n"
                                         u"   display: inline-block;\r\n"
                                         u"   overflow: hidden;\r\n"
                                         u"   opacity: 1;\r\n"
                                         u"   margin: 0;\r\n"
                                         u"   padding: 0;\r\n"
                                         u"}\r\n"
                                         u".rowquilt > a > img, \r\n"
                                         u".rowquilt > div > img, \r\n"
                                         u".rowquilt > figure > img, \r\n"
                                         u".rowquilt > a > a > img, \r\n"
                                         u".rowquilt > div > a >img, \r\n"
                                         u".rowquilt > figure > a > img\r\n"
                                         u"{\r\n"
                                         u"   position: absolute;\r\n"
                                         u"   top: 50%;\r\n"
                                         u"   left: 50%;\r\n"
                                         u"   margin: 0;\r\n"
                                         u"   padding: 0;\r\n"
                                         u"   border: 0;\r\n"
                                         u"   opacity: 0;\r\n"
                                         u"}\r\n";

// The layout rules give images an opacity of 0, and the first rules here raise it to 1 over half a
// second once an entry carries the visible class. They win by their second class in the selector,
// not by standing later in the sheet.
constexpr const char16_t* kEntryRules = u".rowquilt > .rq-entry-visible\r\n"
                                        u"{\r\n"
                                        u"   opacity: 1;\r\n"
                                        u"   background: 0 0;\r\n"
                                        u"}\r\n"
                                        u".rowquilt > .rq-entry-visible > img,\r\n"
                                        u".rowquilt > .rq-entry-visible > a > img\r\n"
                                        u"{\r\n"
                                        u"   opacity: 1;\r\n"
                                        u"   transition: opacity 500ms ease-in;\r\n"
                                        u"}\r\n"
                                        u".rowquilt > .rq-filtered\r\n"
                                        u"{\r\n"
                                        u"   display: none;\r\n"
                                        u"}\r\n"
                                        u".rowquilt > .spinner\r\n"
                                        u"{\r\n"
                                        u"   position: absolute;\r\n"
                                        u"   bottom: 0;\r\n"
                                        u"   margin-left: -24px;\r\n"
                                        u"   padding: 10px 0;\r\n"
                                        u"   left: 50%;\r\n"
                                        u"   opacity: 1;\r\n"
                                        u"   overflow: initial;\r\n"
                                        u"}\r\n"
                                        u".rowquilt > .spinner > span\r\n"
                                        u"{\r\n"
                                        u"   display: inline-block;\r\n"
                                        u"   opacity: 0;\r\n"
                                        u"   width: 8px;\r\n"
                                        u"   height: 8px;\r\n"
                                        u"   margin: 0 4px;\r\n"
                                        u"   background-color: #000;\r\n"
                                        u"   border-radius: 6px;\r\n"
                                        u"}\r\n";

// Darkening is done with a half-opaque black layer over each link instead of a filter, and
// hovering fades the layer out. The empty content is required, since a browser creates no :after
// box without it. The layer fills its link because the layout rules position the links absolutely.
constexpr const char16_t* kDarkenRules = u"#$ID$ a:after\r\n"
                                         u"{\r\n"
                                         u"   background-color: black;\r\n"
                                         u"   content: \"\";\r\n"
                                         u"   height: 100%;\r\n"
                                         u"   left: 0;\r\n"
                                         u"   opacity: 0.5;\r\n"
                                         u"   position: absolute;\r\n"
                                         u"   top: 0;\r\n"
                                         u"   transition: all 0.2s ease;\r\n"
                                         u"   width: 100%;\r\n"
                                         u"}\r\n"
                                         u"#$ID$ a:hover:after\r\n"
                                         u"{\r\n"
                                         u"   opacity: 0;\r\n"
                                         u"}\r\n";

// Gives one complete declaration for the values 1 to 4 and an empty text for all others, among
// them 5, whose effect comes from the darkening rules. The results are literals, so the caller has
// nothing to free.
const char16_t* FilterLine(int filter)
{
    switch (filter)
    {
    case 1:
        return u"   filter: saturate(40%) sepia(30%) hue-rotate(5deg);\r\n";
    case 2:
        return u"   filter: grayscale(1);\r\n";
    case 3:
        return u"   filter: blur(4px);\r\n";
    case 4:
        return u"   filter: opacity(50%);\r\n";
    default:
        return u"";
    }
}

// Values outside 0 to 2 fall to justify, so the sheet gets a valid text-align word whatever number
// is stored.
const char16_t* AlignmentWord(int align)
{
    switch (align)
    {
    case 0:
        return u"left";
    case 1:
        return u"center";
    case 2:
        return u"right";
    default:
        return u"justify";
    }
}
} // namespace

CString CSitewrightExtension::GetCSS()
{
    CString css;
    // The caption font is counted twice because both the title rule and the description rule write
    // it.
    css.Preallocate(4096 + 2 * m_strCaptionFont.GetLength());
    css += kLayoutRules;

    // With filter 5 this rule is written with an empty body, which CSS accepts and which changes
    // nothing.
    if (m_nFilter != 0)
    {
        css += u".rowquilt > a\r\n{\r\n";
        css += FilterLine(m_nFilter);
        css += u"}\r\n";
    }
    // Hovering shows the picture unfiltered. The id in this selector outranks the class selector
    // that set the filter. Value 5 is left out because it sets no filter and brings its own hover
    // rule.
    if (m_nFilter != 0 && m_nFilter != 5)
        css += u"#$ID$ a:hover\r\n{\r\n   filter: none;\r\n}\r\n";
    if (m_nFilter == 5)
        css += kDarkenRules;

    css += kEntryRules;

    // Zero writes no caption rules, matching the markup, which then has no caption blocks. The
    // value 2 hides captions until the link is hovered, and other values keep them visible.
    if (m_nCaptionDisplay != 0)
    {
        css += u"#$ID$ .caption \r\n{\r\n   display: block;\r\n   background-color: ";
        // The colour's low byte is red, so 0x00FF8000 with an alpha of 128 becomes
        // rgba(0,128,255,0.50).
        css += FormatCssRgba(m_clrCaptionBackground, m_nCaptionAlpha);
        css += u";\r\n";
        // This opacity of 0 needs its counterpart, the hover rule written after the caption rules;
        // without that one the captions would stay invisible.
        if (m_nCaptionDisplay == 2)
            css += u"   opacity: 0;\r\n   transition: opacity 0.5s ease-in-out;\r\n";
        css += u"   position: absolute;\r\n";
        // The caption is pinned to the top edge, to both edges or to the bottom edge. In the
        // middle case it covers the full height and centres its content as a flex column; display:
        // flex takes effect because it follows display: block within the same rule. Other values
        // write neither edge.
        switch (m_nCaptionVAlign)
        {
        case 0:
            css += u"   bottom: auto;\r\n   top: 0;\r\n";
            break;
        case 1:
            css += u"   bottom: 0;\r\n   top: 0;\r\n   display: flex;\r\n"
                   u"   flex-direction: column;\r\n   justify-content: center;\r\n";
            break;
        case 2:
            css += u"   bottom: 0;\r\n   top: auto;\r\n";
            break;
        default:
            break;
        }
        css += u"   left: 0;\r\n   right: 0;\r\n";
        css.AppendFormat(u"   padding: %dpx;\r\n}\r\n", m_nCaptionPadding);

        // Title and description share the colour and the alignment, so both are worked out once. A
        // colour of 0x00336699 gives #996633.
        const CString textColor = FormatCssColor(m_clrCaptionText);
        const char16_t* align = AlignmentWord(m_nCaptionHAlign);
        css += u"#$ID$ .caption .title \r\n{\r\n   font-family: ";
        css += m_strCaptionFont;
        css += u";\r\n   font-size: ";
        // The helper returns a bare number, so the unit has to open the next piece of text.
        css += PointSizeToPixels(m_nTitleFontSize);
        css += u"px;\r\n   color: ";
        css += textColor;
        css += u";\r\n   font-weight: bold;\r\n   text-align: ";
        css += align;
        css += u";\r\n   margin: 0;\r\n   padding: 0;\r\n}\r\n";

        css += u"#$ID$ .caption .description \r\n{\r\n   color: ";
        css += textColor;
        css += u";\r\n   margin: 0;\r\n   padding: 0;\r\n   font-family: ";
        css += m_strCaptionFont;
        css += u";\r\n   font-size: ";
        css += PointSizeToPixels(m_nDescriptionFontSize);
        css += u"px;\r\n   text-align: ";
        css += align;
        css += u";\r\n}\r\n";
    }
    // Its selector is more specific than the plain caption rule, so it overrides the opacity of 0
    // there, and the transition set there makes the change gradual.
    if (m_nCaptionDisplay == 2)
        css += u"#$ID$ a:hover .caption\r\n{\r\n   opacity: 1;\r\n}\r\n";

    // The condition is the one under which GetHtml writes the button's container. The container
    // starts hidden, and the load-more script shows it, which is written only when there are more
    // images than one page holds; otherwise the button stays out of sight.
    if (m_nImagesPerPage != 0)
    {
        // The doubled percent sign yields a single one, since this text goes through the
        // formatter, unlike the fixed rules above.
        css.AppendFormat(u"#$ID$-loadmore\r\n{\r\n   display: none;\r\n   float: left;\r\n"
                         u"   margin: %dpx;\r\n   text-align: center;\r\n   width: 100%%;\r\n}\r\n",
                         m_nLoadMoreMargin);
        css += u"#$ID$-loadmore button\r\n{\r\n   background: ";
        css += FormatCssColor(m_clrLoadMoreBackground);
        css += u";\r\n   border-width: 0;\r\n   color: ";
        css += FormatCssColor(m_clrLoadMoreText);
        css += u";\r\n   cursor: pointer;\r\n   display: inline-block;\r\n   outline: none;\r\n";
        // CSS reads the vertical padding first, hence Y before X: 8 and 20 give "padding: 8px
        // 20px".
        css.AppendFormat(u"   padding: %dpx %dpx;\r\n", m_nLoadMorePaddingY, m_nLoadMorePaddingX);
        css += u"   font-size: ";
        css += PointSizeToPixels(m_nLoadMoreFontSize);
        css += u"px;\r\n}\r\n";
    }
    return css;
}
