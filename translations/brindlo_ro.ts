<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ro_RO" sourcelanguage="en">
<context>
    <name>brindlo::grid::GridTexts</name>
    <message>
        <source>&quot;%1&quot; is not a number (write it as %2)</source>
        <translation>„%1” nu este un număr (scrieți-l ca %2)</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a date (write it as %2)</source>
        <translation>„%1” nu este o dată (scrieți-o ca %2)</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a date and time (write it as %2 or %2 hh:mm:ss)</source>
        <translation>„%1” nu este o dată cu oră (scrieți-o ca %2 sau %2 hh:mm:ss)</translation>
    </message>
    <message>
        <source>A range is written without an operator before it: from..to</source>
        <translation>Un interval se scrie fără operator în față: de_la..până_la</translation>
    </message>
    <message>
        <source>A range needs a start, an end or both: from..to</source>
        <translation>Un interval are nevoie de un început, de un sfârșit sau de amândouă: de_la..până_la</translation>
    </message>
    <message>
        <source>The range&apos;s start &quot;%1&quot; comes after its end &quot;%2&quot;</source>
        <translation>Începutul intervalului, „%1”, este după sfârșitul lui, „%2”</translation>
    </message>
    <message>
        <source>A value is missing after &quot;%1&quot;</source>
        <translation>Lipsește valoarea după „%1”</translation>
    </message>
    <message>
        <source>True</source>
        <comment>a boolean cell</comment>
        <translation>Adevărat</translation>
    </message>
    <message>
        <source>False</source>
        <comment>a boolean cell</comment>
        <translation>Fals</translation>
    </message>
    <message>
        <source>(no currency)</source>
        <comment>the sum of the rows without a currency</comment>
        <translation>(fără monedă)</translation>
    </message>
    <message>
        <source>Records: %1</source>
        <comment>the grid&apos;s footer: the rows in view</comment>
        <translation>Înregistrări: %1</translation>
    </message>
</context>
<context>
    <name>brindlo::ui::DataGrid</name>
    <message>
        <source>Record %1 of %2</source>
        <translation>Înregistrarea %1 din %2</translation>
    </message>
    <message>
        <source>Clear the filter</source>
        <translation>Șterge filtrul</translation>
    </message>
    <message>
        <source> and </source>
        <comment>between the conditions of the filter box</comment>
        <translation> și </translation>
    </message>
    <message>
        <source>Expand all</source>
        <translation>Extinde tot</translation>
    </message>
    <message>
        <source>Collapse all</source>
        <translation>Restrânge tot</translation>
    </message>
    <message>
        <source>Drag a column header here to group by that column</source>
        <translation>Trageți aici antetul unei coloane pentru a grupa după acea coloană</translation>
    </message>
    <message>
        <source>First record</source>
        <translation>Prima înregistrare</translation>
    </message>
    <message>
        <source>Previous record</source>
        <translation>Înregistrarea anterioară</translation>
    </message>
    <message>
        <source>Next record</source>
        <translation>Înregistrarea următoare</translation>
    </message>
    <message>
        <source>Last record</source>
        <translation>Ultima înregistrare</translation>
    </message>
    <message>
        <source>The values of this column, to pick from</source>
        <translation>Valorile acestei coloane, de ales</translation>
    </message>
    <message>
        <source>Type here to show only the rows whose cell in this column:
abc  contains the text (letter case and diacritics aside)
=abc  is the text;  &lt;&gt;abc  is not the text;  abc*  begins with the text
numbers and dates:  =5  &lt;&gt;5  &lt;5  &lt;=5  &gt;5  &gt;=5  and  a..b  (from a to b)
=  alone: the empty cells;  &lt;&gt;  alone: the cells that are not empty</source>
        <translation>Scrieți aici pentru a vedea doar rândurile în care celula din această coloană:
abc  conține textul (fără a ține seama de litere mari și diacritice)
=abc  este textul;  &lt;&gt;abc  nu este textul;  abc*  începe cu textul
numere și date:  =5  &lt;&gt;5  &lt;5  &lt;=5  &gt;5  &gt;=5  și  a..b  (de la a la b)
=  singur: celulele goale;  &lt;&gt;  singur: celulele care nu sunt goale</translation>
    </message>
    <message>
        <source>Every row but those whose value is one of:</source>
        <translation>Toate rândurile, în afară de cele cu una dintre valorile:</translation>
    </message>
    <message>
        <source>Only the rows whose value is one of:</source>
        <translation>Doar rândurile cu una dintre valorile:</translation>
    </message>
    <message>
        <source>(all but %1)</source>
        <comment>a value list choice</comment>
        <translation>(toate fără %1)</translation>
    </message>
    <message>
        <source>(values: %1)</source>
        <comment>a value list choice</comment>
        <translation>(valori: %1)</translation>
    </message>
    <message>
        <source>is none of %1 values</source>
        <translation>nu este una dintre cele %1 valori</translation>
    </message>
    <message>
        <source>is one of %1 values</source>
        <translation>este una dintre cele %1 valori</translation>
    </message>
    <message>
        <source>contains &apos;%1&apos;</source>
        <comment>the filter box: the text typed under a column</comment>
        <translation>conține „%1”</translation>
    </message>
    <message>
        <source>begins with &apos;%1&apos;</source>
        <comment>the filter box</comment>
        <translation>începe cu „%1”</translation>
    </message>
    <message>
        <source>is empty</source>
        <comment>the filter box</comment>
        <translation>este goală</translation>
    </message>
    <message>
        <source>is not empty</source>
        <comment>the filter box</comment>
        <translation>nu este goală</translation>
    </message>
    <message>
        <source>(All)</source>
        <comment>the value list&apos;s line that ticks every value</comment>
        <translation>(Toate)</translation>
    </message>
    <message>
        <source>(Blanks)</source>
        <comment>the value list&apos;s line of the empty cells</comment>
        <translation>(Goale)</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Căutare</translation>
    </message>
    <message>
        <source>%1 values</source>
        <translation>%1 valori</translation>
    </message>
    <message>
        <source>%1 of %2 values</source>
        <translation>%1 din %2 valori</translation>
    </message>
    <message>
        <source>&apos;%1&apos;</source>
        <comment>a value in the filter box</comment>
        <translation>„%1”</translation>
    </message>
    <message>
        <source>is not %1</source>
        <comment>the filter box: a value</comment>
        <translation>nu este %1</translation>
    </message>
    <message>
        <source>is %1</source>
        <comment>the filter box: a value</comment>
        <translation>este %1</translation>
    </message>
    <message>
        <source>is none of %1</source>
        <comment>the filter box: a few values</comment>
        <translation>nu este niciuna dintre %1</translation>
    </message>
    <message>
        <source>is one of %1</source>
        <comment>the filter box: a few values</comment>
        <translation>este una dintre %1</translation>
    </message>
    <message>
        <source>&apos;%1&apos; (cannot be read, filters nothing)</source>
        <comment>the filter box: an expression</comment>
        <translation>„%1” (nu poate fi citit, nu filtrează nimic)</translation>
    </message>
</context>
<context>
    <name>brindlo::ui::HeaderMenu</name>
    <message>
        <source>Sort Ascending</source>
        <translation>Sortare crescătoare</translation>
    </message>
    <message>
        <source>Sort Descending</source>
        <translation>Sortare descrescătoare</translation>
    </message>
    <message>
        <source>Clear Sorting</source>
        <translation>Fără sortare</translation>
    </message>
    <message>
        <source>Group By This Column</source>
        <translation>Grupare după această coloană</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>Coloane</translation>
    </message>
    <message>
        <source>Best Fit</source>
        <translation>Lățime potrivită</translation>
    </message>
    <message>
        <source>Best Fit (All Columns)</source>
        <translation>Lățime potrivită (toate coloanele)</translation>
    </message>
    <message>
        <source>Preview Line</source>
        <translation>Rând de previzualizare</translation>
    </message>
    <message>
        <source>Reset Layout</source>
        <translation>Aranjamentul inițial</translation>
    </message>
    <message>
        <source>Footer</source>
        <translation>Subsol cu totaluri</translation>
    </message>
</context>
</TS>
