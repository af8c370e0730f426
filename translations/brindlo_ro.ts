<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ro_RO" sourcelanguage="en">
<context>
    <name>QObject</name>
    <message>
        <source>Reading the file</source>
        <translation>Se citeste fisierul</translation>
    </message>
    <message>
        <source>%1 rows read</source>
        <translation>%1 randuri citite</translation>
    </message>
    <message>
        <source>Reloading the list</source>
        <translation>Se reincarca lista</translation>
    </message>
    <message>
        <source>Preparing the report</source>
        <translation>Se pregateste raportul</translation>
    </message>
    <message>
        <source>%1 rows</source>
        <translation>%1 randuri</translation>
    </message>
    <message>
        <source>%1 rows, %2</source>
        <translation>%1 randuri, %2</translation>
    </message>
    <message>
        <source>Sending the report to the server</source>
        <translation>Se trimite raportul la server</translation>
    </message>
    <message>
        <source>The server is storing the report</source>
        <translation>Serverul preia raportul</translation>
    </message>
    <message>
        <source>The server is generating the documents</source>
        <translation>Serverul genereaza documentele</translation>
    </message>
    <message>
        <source>The file %1 exists already. Replace it?</source>
        <translation>Fisierul %1 exista deja. Il inlocuiti?</translation>
    </message>
    <message>
        <source>Writing the Excel file</source>
        <translation>Se scrie fisierul Excel</translation>
    </message>
    <message>
        <source>%1 rows written</source>
        <translation>%1 randuri scrise</translation>
    </message>
    <message>
        <source>Preparing the invoices</source>
        <translation>Se pregatesc facturile</translation>
    </message>
    <message>
        <source>Sending the invoices to the server</source>
        <translation>Se trimit facturile la server</translation>
    </message>
    <message>
        <source>The server is creating the invoices</source>
        <translation>Serverul creeaza facturile</translation>
    </message>
</context>
<context>
    <name>TfCheckoutLog</name>
    <message>
        <source>Looking up the transactions</source>
        <translation>Se cauta tranzactiile</translation>
    </message>
    <message>
        <source>%1 rows received</source>
        <translation>%1 randuri primite</translation>
    </message>
    <message>
        <source>Showing the list</source>
        <translation>Se afiseaza lista</translation>
    </message>
    <message>
        <source>%1 rows</source>
        <translation>%1 randuri</translation>
    </message>
</context>
<context>
    <name>brindlo::grid::GridTexts</name>
    <message>
        <source>&quot;%1&quot; is not a number (write it as %2)</source>
        <translation>&quot;%1&quot; nu este un numar (scrieti-l ca %2)</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a date (write it as %2)</source>
        <translation>&quot;%1&quot; nu este o data (scrieti-o ca %2)</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a date and time (write it as %2 or %2 hh:mm:ss)</source>
        <translation>&quot;%1&quot; nu este o data cu ora (scrieti-o ca %2 sau %2 hh:mm:ss)</translation>
    </message>
    <message>
        <source>A range is written without an operator before it: from..to</source>
        <translation>Un interval se scrie fara operator in fata: de_la..pana_la</translation>
    </message>
    <message>
        <source>A range needs a start, an end or both: from..to</source>
        <translation>Un interval are nevoie de un inceput, de un sfarsit sau de amandoua: de_la..pana_la</translation>
    </message>
    <message>
        <source>The range&apos;s start &quot;%1&quot; comes after its end &quot;%2&quot;</source>
        <translation>Inceputul intervalului, &quot;%1&quot;, este dupa sfarsitul lui, &quot;%2&quot;</translation>
    </message>
    <message>
        <source>A value is missing after &quot;%1&quot;</source>
        <translation>Lipseste valoarea dupa &quot;%1&quot;</translation>
    </message>
    <message>
        <source>True</source>
        <comment>a boolean cell</comment>
        <translation>Adevarat</translation>
    </message>
    <message>
        <source>False</source>
        <comment>a boolean cell</comment>
        <translation>Fals</translation>
    </message>
    <message>
        <source>(no currency)</source>
        <comment>the sum of the rows without a currency</comment>
        <translation>(fara moneda)</translation>
    </message>
    <message>
        <source>Records: %1</source>
        <comment>the grid&apos;s footer: the rows in view</comment>
        <translation>Inregistrari: %1</translation>
    </message>
</context>
<context>
    <name>brindlo::ui::DataGrid</name>
    <message>
        <source>Record %1 of %2</source>
        <translation>Inregistrarea %1 din %2</translation>
    </message>
    <message>
        <source>Clear the filter</source>
        <translation>Sterge filtrul</translation>
    </message>
    <message>
        <source> and </source>
        <comment>between the conditions of the filter box</comment>
        <translation> si </translation>
    </message>
    <message>
        <source>Expand all</source>
        <translation>Extinde tot</translation>
    </message>
    <message>
        <source>Collapse all</source>
        <translation>Restrange tot</translation>
    </message>
    <message>
        <source>Drag a column header here to group by that column</source>
        <translation>Trageti aici antetul unei coloane pentru a grupa dupa acea coloana</translation>
    </message>
    <message>
        <source>First record</source>
        <translation>Prima inregistrare</translation>
    </message>
    <message>
        <source>Previous record</source>
        <translation>Inregistrarea anterioara</translation>
    </message>
    <message>
        <source>Next record</source>
        <translation>Inregistrarea urmatoare</translation>
    </message>
    <message>
        <source>Last record</source>
        <translation>Ultima inregistrare</translation>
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
        <translation>Scrieti aici pentru a vedea doar randurile in care celula din aceasta coloana:
abc  contine textul (fara a tine seama de litere mari si diacritice)
=abc  este textul;  &lt;&gt;abc  nu este textul;  abc*  incepe cu textul
numere si date:  =5  &lt;&gt;5  &lt;5  &lt;=5  &gt;5  &gt;=5  si  a..b  (de la a la b)
=  singur: celulele goale;  &lt;&gt;  singur: celulele care nu sunt goale</translation>
    </message>
    <message>
        <source>Every row but those whose value is one of:</source>
        <translation>Toate randurile, in afara de cele cu una dintre valorile:</translation>
    </message>
    <message>
        <source>Only the rows whose value is one of:</source>
        <translation>Doar randurile cu una dintre valorile:</translation>
    </message>
    <message>
        <source>(all but %1)</source>
        <comment>a value list choice</comment>
        <translation>(toate fara %1)</translation>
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
        <translation>contine &quot;%1&quot;</translation>
    </message>
    <message>
        <source>begins with &apos;%1&apos;</source>
        <comment>the filter box</comment>
        <translation>incepe cu &quot;%1&quot;</translation>
    </message>
    <message>
        <source>is empty</source>
        <comment>the filter box</comment>
        <translation>este goala</translation>
    </message>
    <message>
        <source>is not empty</source>
        <comment>the filter box</comment>
        <translation>nu este goala</translation>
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
        <translation>Cautare</translation>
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
        <translation>&quot;%1&quot;</translation>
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
        <translation>&quot;%1&quot; (nu poate fi citit, nu filtreaza nimic)</translation>
    </message>
</context>
<context>
    <name>brindlo::ui::HeaderMenu</name>
    <message>
        <source>Sort Ascending</source>
        <translation>Sortare crescatoare</translation>
    </message>
    <message>
        <source>Sort Descending</source>
        <translation>Sortare descrescatoare</translation>
    </message>
    <message>
        <source>Clear Sorting</source>
        <translation>Fara sortare</translation>
    </message>
    <message>
        <source>Group By This Column</source>
        <translation>Grupare dupa aceasta coloana</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>Coloane</translation>
    </message>
    <message>
        <source>Best Fit</source>
        <translation>Latime potrivita</translation>
    </message>
    <message>
        <source>Best Fit (All Columns)</source>
        <translation>Latime potrivita (toate coloanele)</translation>
    </message>
    <message>
        <source>Preview Line</source>
        <translation>Rand de previzualizare</translation>
    </message>
    <message>
        <source>Reset Layout</source>
        <translation>Aranjamentul initial</translation>
    </message>
    <message>
        <source>Footer</source>
        <translation>Subsol cu totaluri</translation>
    </message>
</context>
<context>
    <name>brindlo::ui::ProgressDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Anuleaza</translation>
    </message>
    <message>
        <source>Cancelling the command ...</source>
        <translation>Se anuleaza comanda ...</translation>
    </message>
    <message>
        <source>Elapsed time: %1</source>
        <translation>Timp scurs: %1</translation>
    </message>
</context>
</TS>
